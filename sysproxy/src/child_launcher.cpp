#include "child_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvex::sysproxy {
namespace {

// Where close_range is missing, descriptors are closed one by one up to this bound.
constexpr int kMaxDescriptorsToClose = 65536;

struct LaunchJob {
  const std::vector<std::string>* argv = nullptr;
  bool keepStderr = false;
  pid_t pid = -1;
  bool done = false;
};

// Only async-signal-safe calls between fork and exec: the parent has other threads, and a
// lock one of them held at the fork would never be released in the child.
[[noreturn]] void RunChild(char* const* argv, pid_t parent, int devNull, bool keepStderr, int descriptorLimit) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) _exit(127);
  // The parent may have died between fork and prctl; the signal would then never come.
  if (getppid() != parent) _exit(127);
  // Handlers and masks of the client (which may block SIGTERM to wait for it) must not keep
  // the child from being stopped.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (devNull < 0) _exit(127);
  dup2(devNull, STDIN_FILENO);
  dup2(devNull, STDOUT_FILENO);
  if (!keepStderr) dup2(devNull, STDERR_FILENO);
  // The client's sockets (the engine's listener among them) must not stay open in the child.
  if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0)  // kernels before 5.9
    for (int fd = 3; fd < descriptorLimit; ++fd) close(fd);
  execv(argv[0], argv);
  _exit(127);
}

pid_t Fork(const std::vector<std::string>& argv, bool keepStderr) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t parent = getpid();
  rlimit descriptors{};
  int descriptorLimit = getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur < kMaxDescriptorsToClose
                            ? static_cast<int>(descriptors.rlim_cur)
                            : kMaxDescriptorsToClose;
  int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_t pid = fork();
  if (pid == 0) RunChild(args.data(), parent, devNull, keepStderr, descriptorLimit);
  if (devNull >= 0) close(devNull);
  return pid;
}

class CLauncher {
 public:
  CLauncher() {
    // The launcher thread takes no signals meant for the process (a client may wait for
    // SIGINT with sigwait on its main thread).
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread(&CLauncher::Run, this).detach();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

  pid_t Launch(const std::vector<std::string>& argv, bool keepStderr) {
    std::lock_guard<std::mutex> oneCaller(callerLock_);
    LaunchJob job;
    job.argv = &argv;
    job.keepStderr = keepStderr;
    std::unique_lock<std::mutex> lock(lock_);
    job_ = &job;
    wake_.notify_all();
    wake_.wait(lock, [&] { return job.done; });
    return job.pid;
  }

 private:
  [[noreturn]] void Run() {
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
      wake_.wait(lock, [&] { return job_ != nullptr; });
      job_->pid = Fork(*job_->argv, job_->keepStderr);
      job_->done = true;
      job_ = nullptr;
      wake_.notify_all();
    }
  }

  std::mutex callerLock_;
  std::mutex lock_;
  std::condition_variable wake_;
  LaunchJob* job_ = nullptr;
};

}  // namespace

pid_t LaunchChild(const std::vector<std::string>& argv, bool keepStderr) {
  // Never destroyed: the thread uses it until the process ends, after static destructors.
  static CLauncher* launcher = new CLauncher();
  return launcher->Launch(argv, keepStderr);
}

}  // namespace quorvex::sysproxy
