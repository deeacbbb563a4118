// quorlink: the VMess core as the client starts it. Run with no arguments in the core's
// folder, it runs v2ray on "config.json" of that folder and stays its parent for as long as
// v2ray runs, so that the client can recognise the core by this program's path
// (/proc/PID/exe) and end it with a signal:
//   - SIGTERM, SIGINT and SIGHUP are passed on to v2ray;
//   - v2ray gets SIGKILL when this program ends in any way (parent-death signal), so it never
//     outlives the launcher that the client recorded;
//   - the exit status is v2ray's (128 + signal when a signal ended it, 127 when it could not
//     be started).
// When the client names itself in QUORVEX_CORE_PARENT (its pid), the launcher gets SIGTERM
// when that client ends in any way (parent-death signal), and so does v2ray: a killed client
// leaves no core holding its SOCKS port.
// The environment setting QUORVEX_V2RAY names another v2ray binary (default /usr/bin/v2ray,
// Debian's v2ray 4.x, which takes "-config FILE").

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr char kDefaultV2ray[] = "/usr/bin/v2ray";
constexpr char kConfigFile[] = "config.json";  // in the working folder
constexpr int kCannotStart = 127;

const char* V2rayBinary() {
  const char* chosen = std::getenv("QUORVEX_V2RAY");
  return chosen != nullptr && *chosen != '\0' ? chosen : kDefaultV2ray;
}

[[noreturn]] void RunV2ray(pid_t launcher, const sigset_t& original_mask) {
  // Set before the parent check: a launcher that died between fork and here is noticed by
  // the check, one that dies later by the signal.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != launcher) ::_exit(kCannotStart);
  ::sigprocmask(SIG_SETMASK, &original_mask, nullptr);
  const char* binary = V2rayBinary();
  char* const argv[] = {const_cast<char*>("v2ray"), const_cast<char*>("-config"), const_cast<char*>(kConfigFile),
                        nullptr};
  ::execv(binary, argv);
  ::_exit(kCannotStart);
}

int ExitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace

int main() {
  // Signals are taken synchronously with sigwaitinfo: blocked from before the fork, so none
  // that arrives while v2ray starts is lost.
  sigset_t handled;
  sigemptyset(&handled);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&handled, signal);
  sigset_t original_mask;
  if (::sigprocmask(SIG_BLOCK, &handled, &original_mask) != 0) return kCannotStart;

  if (const char* parent = std::getenv("QUORVEX_CORE_PARENT"); parent != nullptr && *parent != '\0') {
    // Set before the parent check: a client that died before this is noticed by the check.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != static_cast<pid_t>(std::atol(parent)))
      return kCannotStart;
  }
  const pid_t launcher = ::getpid();
  const pid_t v2ray = ::fork();
  if (v2ray < 0) return kCannotStart;
  if (v2ray == 0) RunV2ray(launcher, original_mask);

  for (;;) {
    siginfo_t info{};
    const int signal = ::sigwaitinfo(&handled, &info);
    if (signal < 0) {
      if (errno == EINTR) continue;
      ::kill(v2ray, SIGKILL);
      ::waitpid(v2ray, nullptr, 0);
      return 1;
    }
    if (signal != SIGCHLD) {
      ::kill(v2ray, signal);
      continue;
    }
    int status = 0;
    const pid_t ended = ::waitpid(v2ray, &status, WNOHANG);
    if (ended == v2ray) return ExitStatusOf(status);
  }
}
