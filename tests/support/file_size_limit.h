#pragma once
// A full disk without filling one: `work` runs in a child process whose files may not grow
// beyond `limit_bytes`, so a write past it fails as it would on a full disk.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>

namespace quorvex::test {

// 1 when `work` returned false, 0 when it returned true, -1 when the child did not end by
// itself (or could not start).
inline int RunWithFileSizeLimit(size_t limit_bytes, const std::function<bool()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the child
    const rlimit limit{limit_bytes, limit_bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(work() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace quorvex::test
