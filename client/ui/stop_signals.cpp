#include "stop_signals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace quorvex::ui {
namespace {

int g_signal_fds[2] = {-1, -1};  // written by the handler, read on the UI thread

void OnSignal(int) {
  const char byte = 1;
  // Only async-signal-safe calls here; a full pipe already holds a pending stop.
  [[maybe_unused]] const ssize_t written = ::write(g_signal_fds[0], &byte, 1);
}

}  // namespace

void RouteStopSignals(std::function<void()> on_stop) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signal_fds) != 0) return;
  auto* notifier = new QSocketNotifier(g_signal_fds[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [on_stop = std::move(on_stop)] {
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(g_signal_fds[1], &byte, 1);
    on_stop();
  });
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // The terminal that started the client closing ends it like Ctrl-C: through the exit
  // sequence, not with the tunnel left on.
  sigaction(SIGHUP, &action, nullptr);
}

}  // namespace quorvex::ui
