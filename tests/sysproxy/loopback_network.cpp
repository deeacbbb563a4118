/*
 * Gives the calling thread a network namespace in which only loopback exists and is up. The steps
 * run in that order and the first failure ends them, leaving its reason in `why`.
 */
#include "loopback_network.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool BringLoopbackUp(std::string& why) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    why = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  // SIOCSIFFLAGS replaces the whole flag word, so the flags just read are kept and IFF_UP is added
  // to them.
  request.ifr_flags |= IFF_UP;
  up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  // Built before close, which may overwrite errno.
  if (!up) why = std::string("bringing lo up: ") + std::strerror(errno);
  close(fd);
  return up;
}

bool OnlyLoopbackExists(std::string& why) {
  struct if_nameindex* interfaces = if_nameindex();
  if (interfaces == nullptr) {
    why = std::string("if_nameindex: ") + std::strerror(errno);
    return false;
  }
  bool onlyLoopback = true;
  // The array ends with an entry whose index is 0, not with a null pointer.
  for (struct if_nameindex* entry = interfaces; entry->if_index != 0; ++entry)
    if (std::strcmp(entry->if_name, "lo") != 0) {
      why = std::string("the namespace holds interface ") + entry->if_name;
      onlyLoopback = false;
    }
  if_freenameindex(interfaces);
  return onlyLoopback;
}

}  // namespace

bool EnterLoopbackOnlyNetwork(std::string& why) {
  if (unshare(CLONE_NEWNET) != 0) {
    why = std::string("cannot make a network namespace (it needs root): ") + std::strerror(errno);
    return false;
  }
  return OnlyLoopbackExists(why) && BringLoopbackUp(why);
}
