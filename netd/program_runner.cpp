/*
 * Runs a system tool without a shell, feeds it text on standard input and collects what it writes
 * to standard error. The calling thread blocks until the tool has closed its standard error and
 * exited. The result is the exit code, or -1 when the tool could not be started or a signal ended
 * it.
 */
#include "program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace netd {
namespace {

// The first executable match in these fixed folders wins; the caller's PATH plays no part. Empty
// when there is none.
std::string FindProgram(const std::string& program) {
  for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
    const std::string path = folder + program;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

void CloseBoth(int pipe[2]) {
  if (pipe[0] >= 0) close(pipe[0]);
  if (pipe[1] >= 0) close(pipe[1]);
}

}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
               std::string* errorOutput) {
  const std::string path = FindProgram(program);
  if (path.empty()) return -1;
  int in[2] = {-1, -1}, err[2] = {-1, -1};
  // Close-on-exec keeps the parent's pipe ends out of the child: holding in[1] itself, it would
  // never see the end of its input. The dup2 copies at 0 and 2 stay open.
  if (pipe2(in, O_CLOEXEC) != 0) return -1;
  if (pipe2(err, O_CLOEXEC) != 0) {
    CloseBoth(in);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  char environmentPath[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  char* environment[] = {environmentPath, nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // If the parent kept this write end, read would never report end of file and the loop below
  // would not finish.
  close(err[1]);
  if (spawned != 0) {
    close(in[1]);
    close(err[0]);
    return -1;
  }
  // A ruleset is a few kilobytes, below the pipe's capacity, but nothing relies on that:
  // standard error is drained while standard input is written.
  size_t written = 0;
  std::string errors;
  pollfd fds[2] = {{err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  bool inputOpen = true;
  if (input.empty()) {
    close(in[1]);
    inputOpen = false;
  }
  for (;;) {
    // Once the input is closed, only err[0] is polled.
    const nfds_t count = inputOpen ? 2 : 1;
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (inputOpen && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // A failed write ends the input but not the run: the tool's messages and exit code are still
      // collected.
      if (n < 0 || written == input.size()) {
        close(in[1]);
        inputOpen = false;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[1024];
      const ssize_t n = read(err[0], buffer, sizeof(buffer));
      if (n <= 0) break;
      errors.append(buffer, static_cast<size_t>(n));
    }
  }
  // The tool may finish before it has taken all its input.
  if (inputOpen) close(in[1]);
  close(err[0]);
  int status = 0;
  // Reaps the child so that no zombie stays; a signal during the wait only repeats it.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (errorOutput) *errorOutput = errors;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace netd
