// ui-screenshots DIR [LANGUAGE]: the window client against the demo world on loopback, driven
// by control name under a real X server (scripts/client-screenshots.sh runs it under Xvfb),
// with the screen grabbed at each state the README shows; in LANGUAGE (a code the side menu
// offers) when one is given.
#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "common/settings.h"
#include "connect_fixture.h"
#include "language.h"
#include "main_wnd.h"
#include "window_helpers.h"

namespace {

constexpr int kWaitMs = 30000;

bool WaitFor(const std::function<bool()>& condition, int limit_ms = kWaitMs) {
  QDeadlineTimer deadline(limit_ms);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

// Lets the window paint (animations move a frame or two) before the grab.
void Settle(int ms = 300) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Shot(QWidget* window, const QString& dir, const char* name, int settle_ms = 300) {
  Settle(settle_ms);
  const QRect area = window->frameGeometry();
  const QPixmap pixmap = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  const bool saved = pixmap.save(dir + QLatin1Char('/') + QString::fromLatin1(name));
  std::printf("%s %s\n", saved ? "wrote" : "FAILED", name);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: ui-screenshots DIR [LANGUAGE]\n");
    return 2;
  }
  const std::string language = argc == 3 ? argv[2] : "";
  const QString dir = QString::fromLocal8Bit(argv[1]);
  quorvex::test::ConnectWorld world;
  if (!world.Start()) return 1;
  quorvex::test::ClientInstall install(world);
  if (!install.SignIn()) return 1;
  // As the side menu leaves it.
  if (!language.empty() && !quorvex::i18n::SaveLanguage(install.dir(), language)) return 1;

  quorvex::ui::MainWndOptions options;
  options.program_dir = install.dir();
  options.bootstrap_url = quorvex::BootstrapUrl();
  quorvex::ui::CMainWnd window(std::move(options));
  window.move(40, 40);
  window.show();
  using quorvex::test::Click;
  if (!WaitFor([&] { return window.signed_in(); })) return 1;
  Click(&window, "update_cancel");
  Shot(&window, dir, "main-off.png");

  Click(&window, "startEndBtn");
  // On loopback the tunnel is up within moments: the grab follows at once.
  Shot(&window, dir, "main-connecting.png", 30);
  if (!WaitFor([&] { return window.connected(); })) return 1;
  Shot(&window, dir, "main-on.png");
  Click(&window, "SideEdgeBtn");
  Shot(&window, dir, "side-menu.png");
  Click(&window, "side_closeWnd");

  // The list with latency figures: the test runs from the ping prompt.
  Click(&window, "node_pingBtn");
  Shot(&window, dir, "ping-prompt.png");
  if (window.mask() == nullptr || window.mask()->child() == nullptr) return 1;
  Click(window.mask()->child(), "runTest");
  if (!WaitFor([&] {
        auto* label = quorvex::test::Find<QLabel>(&window, "node_latency");
        return label != nullptr && !label->text().isEmpty();
      }))
    return 1;
  Shot(&window, dir, "server-list.png");
  Click(&window, "node_closeWnd");

  // A box with the client's own text: the copied invitation.
  const auto grab_box = [&dir](quorvex::ui::CMessageBoxErrorWnd& box) {
    Settle();
    const QRect area = box.frameGeometry();
    box.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(dir + "/message-box.png");
    std::printf("wrote message-box.png\n");
    box.findChild<QPushButton*>(QStringLiteral("ok_btn"))->click();
  };
  Click(&window, "side_nickNameBtn");
  Shot(&window, dir, "account.png");
  if (!language.empty()) {
    quorvex::ui::SetMessageBoxHook(grab_box);
    Click(&window, "account_copyBtn");
    quorvex::ui::SetMessageBoxHook(nullptr);
  }
  Click(&window, "account_signOutBtn");
  if (!WaitFor([&] { return !window.connected() && !window.control().WorkersRunning(); })) return 1;
  Click(&window, "side_nickNameBtn");
  quorvex::test::Find<QLineEdit>(&window, "sign_customerEdit")->setText(QString::fromLatin1(quorvex::test::kFreeEmail));
  Shot(&window, dir, "sign-in.png");

  // A refused sign-in: the box is grabbed while it is up, then answered. (In another language
  // it shows the service's text as sent; the copy box above is that language's.)
  quorvex::ui::SetMessageBoxHook([&](quorvex::ui::CMessageBoxErrorWnd& box) {
    if (language.empty()) return grab_box(box);
    box.findChild<QPushButton*>(QStringLiteral("ok_btn"))->click();
  });
  quorvex::test::Find<QLineEdit>(&window, "sign_passwdEdit")->setText(QStringLiteral("not the password"));
  Click(&window, "sign_loginBtn");
  if (!WaitFor([&] { return !window.account_request_running(); })) return 1;
  Settle();
  quorvex::ui::SetMessageBoxHook(nullptr);
  window.ExitSequence();
  return 0;
}
