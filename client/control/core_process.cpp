#include "control/core_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>

#include "common/files.h"

extern char** environ;

namespace quorvex {
namespace {

// How long a process may take to go after SIGKILL (the kernel tears it down at once; this
// only bounds a pathological case such as a process stuck in uninterruptible sleep).
constexpr auto kKillLimit = std::chrono::milliseconds(1000);
// Only used when no pidfd can be opened.
constexpr auto kFallbackPollInterval = std::chrono::milliseconds(20);

// Debian 12's <sys/pidfd.h> declares the pidfd calls without C linkage, so C++ cannot link
// against them; the system calls are made directly.
int OpenPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u)); }

class Pidfd {
 public:
  explicit Pidfd(pid_t pid) : fd_(OpenPidfd(pid)) {}
  ~Pidfd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Pidfd(const Pidfd&) = delete;
  Pidfd& operator=(const Pidfd&) = delete;
  bool Valid() const { return fd_ >= 0; }
  // True when the process ended within `limit` (a pidfd turns readable at the exit).
  bool WaitExit(std::chrono::milliseconds limit) const {
    pollfd entry{fd_, POLLIN, 0};
    for (;;) {
      const int ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
      if (ready >= 0) return ready > 0;
      if (errno != EINTR) return false;
    }
  }
  bool Signal(int signal) const { return ::syscall(SYS_pidfd_send_signal, fd_, signal, nullptr, 0u) == 0; }
  // Collects the exit status when the process is our child; other processes are reaped by
  // their own parent.
  void Reap() const {
    siginfo_t info{};
    while (::waitid(P_PIDFD, static_cast<id_t>(fd_), &info, WEXITED | WNOHANG) != 0 && errno == EINTR) {
    }
  }

 private:
  int fd_;
};

}  // namespace

pid_t SpawnDetached(const std::string& program, const std::string& folder,
                    const std::vector<std::string>& extra_environment) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The client's sockets, pipes and files (some opened without O_CLOEXEC by libraries) must
  // not stay open for as long as the core runs.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The caller may be a worker thread with signals blocked or a client that ignores some;
  // the launcher relies on default handling to forward and notice signals.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigfillset(&defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
  for (const std::string& entry : extra_environment) environment.push_back(const_cast<char*>(entry.c_str()));
  environment.push_back(nullptr);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environment.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return failed != 0 ? -1 : pid;
}

bool WaitForChildExit(pid_t pid, std::chrono::milliseconds limit) {
  const Pidfd process(pid);
  if (!process.Valid()) {
    if (errno == ESRCH) return true;  // already collected: nothing runs under this pid for us
    // No descriptor to wait on (descriptor limit reached): look at the child now and then.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const pid_t ended = ::waitpid(pid, nullptr, WNOHANG);
      if (ended == pid || (ended < 0 && errno == ECHILD)) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      ::poll(nullptr, 0, static_cast<int>(kFallbackPollInterval.count()));
    }
  }
  if (!process.WaitExit(limit)) return false;
  process.Reap();
  return true;
}

std::string ExecutableOf(pid_t pid) {
  char path[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(path, static_cast<size_t>(length));
}

EndResult EndProcessRunning(pid_t pid, const std::string& expected_exe, std::chrono::milliseconds grace) {
  if (pid <= 0) return EndResult::kNotRunning;
  const Pidfd process(pid);
  if (!process.Valid()) return errno == ESRCH ? EndResult::kNotRunning : EndResult::kStillAlive;
  // The executable is read through the pid; the pidfd still being unreadable afterwards proves
  // the pid named the same process during the read, so the check and the signal agree.
  // A launcher replaced on disk while it ran (an update of the program folder) reads as
  // "PATH (deleted)"; it is still the core this folder started.
  const std::string executable = ExecutableOf(pid);
  const bool ours = executable == expected_exe || executable == expected_exe + " (deleted)";
  if (process.WaitExit(std::chrono::milliseconds(0))) {
    if (ours) process.Reap();
    return EndResult::kNotRunning;
  }
  if (!ours) return EndResult::kNotRunning;
  if (process.Signal(SIGTERM) && process.WaitExit(grace)) {
    process.Reap();
    return EndResult::kEnded;
  }
  process.Signal(SIGKILL);
  if (!process.WaitExit(kKillLimit)) return EndResult::kStillAlive;
  process.Reap();
  return EndResult::kEnded;
}

pid_t ReadPidFile(const std::string& path) {
  const std::string text = ReadFileText(path);
  long value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop == begin || value <= 0 || value > INT_MAX) return 0;
  for (const char* rest = stop; rest != end; ++rest) {
    if (*rest != '\n') return 0;
  }
  return static_cast<pid_t>(value);
}

}  // namespace quorvex
