// quorvex: the window client. One per user: a second start raises the first window and ends.
// Ends with 0, or 1 when it cannot claim its per-user socket.

#include <QApplication>
#include <QFontDatabase>
#include <QScreen>

#include <cstdlib>
#include <cstring>

#include "common/files.h"
#include "control/leftovers.h"
#include "common/settings.h"
#include "common/user_dirs.h"
#include "language.h"
#include "main_wnd.h"
#include "service/autostart.h"
#include "service/http_client.h"
#include "message_box.h"
#include "single_instance.h"
#include "start_up.h"
#include "stop_signals.h"

namespace {

quorvex::ui::CMainWnd* g_window = nullptr;

// The display going away (X connection lost, logout) makes Qt end the process with exit()
// from inside the event loop, past the window's own exit sequence: the tunnel is switched
// off here instead, so the desktop does not stay pointed at a port nothing serves.
void TeardownAtExit() {
  if (g_window != nullptr) g_window->TeardownForExit();
}

bool StartsMinimised(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], quorvex::kStartMinimisedArgument) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);  // the client lives on in the tray
  std::unique_ptr<quorvex::ui::CMainWnd> window;
  quorvex::ui::CSingleInstance instance([&window] {
    if (window) window->ShowMainWindow();
  });
  const std::string dir = quorvex::ExecutableDir();
  const std::string config_dir = quorvex::UserDataDirOf(dir, quorvex::UserFiles::kConfig);
  // For the messages before the window, which sets the language up for itself.
  auto early_language = std::make_unique<quorvex::i18n::CLanguage>();
  early_language->Apply(quorvex::i18n::SavedLanguage(config_dir));
  // A start at login finds a client the user already opened and leaves its window alone.
  switch (instance.Acquire(quorvex::ui::InstanceSocketName(), !StartsMinimised(argc, argv))) {
    case quorvex::ui::CSingleInstance::kRaisedRunning:
      return 0;
    case quorvex::ui::CSingleInstance::kListenFailed:
      // Without the socket a second start could not find this client, and two clients would
      // switch one tunnel: say so and end.
      quorvex::ui::ShowMessageBox(
          nullptr, QCoreApplication::translate("StartUp", "Quorvex could not claim its per-user socket (%1): %2")
                       .arg(instance.name(), instance.error()));
      return 1;
    case quorvex::ui::CSingleInstance::kAcquired:
      break;
  }

  const int font_id = quorvex::ui::LoadPrivateFont(dir);
  early_language.reset();
  quorvex::HttpGlobalInit();
  {
    std::unique_ptr<quorvex::CDesktopProxy> desktop = quorvex::CreateDesktopProxy();
    quorvex::PutRightLeftovers(dir, *desktop);
  }
  quorvex::ui::MainWndOptions options;
  options.program_dir = dir;
  options.config_dir = config_dir;
  options.cache_dir = quorvex::UserDataDirOf(dir, quorvex::UserFiles::kCache);
  options.bootstrap_url = quorvex::BootstrapUrl();
  options.exit_begins = [&instance](bool ending) {
    if (ending)
      instance.Release();
    else
      instance.Reclaim();
  };
  window = std::make_unique<quorvex::ui::CMainWnd>(std::move(options));
  window->move(window->screen()->availableGeometry().center() - window->rect().center());
  // Started at login: in the tray, or minimised where there is no tray to bring it back.
  if (!StartsMinimised(argc, argv))
    window->show();
  else if (!window->has_tray())
    window->showMinimized();
  g_window = window.get();
  std::atexit(&TeardownAtExit);
  quorvex::ui::RouteStopSignals([&window] {
    if (window) QCoreApplication::postEvent(window.get(), new QEvent(quorvex::ui::UM_EXIT_CLIENT));
  });
  app.exec();
  g_window = nullptr;
  window.reset();
  quorvex::HttpGlobalCleanup();
  if (font_id >= 0) QFontDatabase::removeApplicationFont(font_id);
  return 0;
}
