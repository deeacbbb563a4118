/*
 * Runs a child program and collects its stdout. Start connects the child to a pipe, and
 * WaitForLine and Stop both drain that pipe through ReadSome into one growing buffer. WaitForLine
 * moves a position past the lines it has looked at, while the buffer itself keeps the full text
 * for Output. Start has to succeed first, because the other calls work on the process id and pipe
 * it stores.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& stderrPath) {
  if (stdout_ >= 0) close(stdout_);  // a restarted program gets a new pipe
  stdout_ = -1;
  output_.clear();
  consumed_ = 0;
  int pipeFds[2];
  // Both ends close on exec, so the child keeps just the copy that dup2 puts on its stdout.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  if (!stderrPath.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int result = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go, or the pipe would never report end of output after the child
  // exits.
  close(pipeFds[1]);
  if (result != 0) {
    pid_ = -1;
    close(pipeFds[0]);
    return false;
  }
  stdout_ = pipeFds[0];
  return true;
}

bool ChildProcess::ReadSome(int timeoutMs) {
  pollfd pfd{stdout_, POLLIN, 0};
  if (poll(&pfd, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  ssize_t n = read(stdout_, buffer, sizeof(buffer));
  if (n <= 0) return false;
  output_.append(buffer, n);
  return true;
}

std::string ChildProcess::WaitForLine(const std::string& prefix, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    size_t end;
    while ((end = output_.find('\n', consumed_)) != std::string::npos) {
      std::string line = output_.substr(consumed_, end - consumed_);
      // Lines that do not match are used up too. With "a\nready 1\n" and the prefix "ready",
      // consumed_ goes from 0 to 2 to 10, and the next call starts at 10.
      consumed_ = end + 1;
      if (line.rfind(prefix, 0) == 0) return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return "";
  }
}

int ChildProcess::Stop(int signal, std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    // The pipe is emptied while waiting, because a child blocked on a full pipe could not reach
    // its exit.
    while (stdout_ >= 0 && ReadSome(0)) {
    }
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Output written just before the exit may still be in the pipe; this ends at end of output or
  // after 50 ms of silence.
  while (stdout_ >= 0 && ReadSome(50)) {
  }
  pid_ = -1;
  // A child ended by a signal has no exit code, so it gives -1 as well.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) Stop(SIGTERM);
  if (stdout_ >= 0) close(stdout_);
}
