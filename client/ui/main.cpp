// quorvex: the window client. One per user: a second start raises the first window and ends.
// Ends with 0 on every path.

#include <QApplication>
#include <QFontDatabase>
#include <QScreen>

#include "common/files.h"
#include "common/settings.h"
#include "main_wnd.h"
#include "service/http_client.h"
#include "single_instance.h"
#include "start_up.h"
#include "stop_signals.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);  // the client lives on in the tray
  std::unique_ptr<quorvex::ui::CMainWnd> window;
  quorvex::ui::CSingleInstance instance([&window] {
    if (window) window->ShowMainWindow();
  });
  if (!instance.Acquire()) return 0;

  const std::string dir = quorvex::ExecutableDir();
  const int font_id = quorvex::ui::LoadPrivateFont(dir);
  quorvex::HttpGlobalInit();
  {
    std::unique_ptr<quorvex::CDesktopProxy> desktop = quorvex::CreateDesktopProxy();
    quorvex::ui::PutRightLeftovers(dir, *desktop);
  }
  quorvex::ui::MainWndOptions options;
  options.program_dir = dir;
  options.bootstrap_url = quorvex::BootstrapUrl();
  window = std::make_unique<quorvex::ui::CMainWnd>(std::move(options));
  window->move(window->screen()->availableGeometry().center() - window->rect().center());
  window->show();
  quorvex::ui::RouteStopSignals([&window] {
    if (window) QCoreApplication::postEvent(window.get(), new QEvent(quorvex::ui::UM_EXIT_CLIENT));
  });
  app.exec();
  window.reset();
  quorvex::HttpGlobalCleanup();
  if (font_id >= 0) QFontDatabase::removeApplicationFont(font_id);
  return 0;
}
