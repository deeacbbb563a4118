#include "client_launch.h"

#include <signal.h>
#include <spawn.h>

extern char** environ;

namespace quorvex::update {

bool StartDetached(const std::string& program) {
  posix_spawnattr_t attributes;
  if (::posix_spawnattr_init(&attributes) != 0) return false;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // The updater's threads may block signals; the client starts with a clean mask and defaults.
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &all);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  // glibc reports a failed exec as the result, so "started" means the program runs.
  const int result = ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ);
  ::posix_spawnattr_destroy(&attributes);
  return result == 0;
}

}  // namespace quorvex::update
