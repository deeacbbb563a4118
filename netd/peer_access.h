#pragma once
// Who may ask quorvex-netd for anything: root, the members of one group (normally
// "quorvex"; primary or supplementary group of the connecting process), and, for tests and
// single-user installs, a list of user ids given on the helper's command line. The kernel
// reports the peer's identity (SO_PEERCRED, SO_PEERGROUPS), so a client cannot claim one.

#include <sys/types.h>

#include <optional>
#include <vector>

namespace netd {

struct PeerIdentity {
  pid_t pid = 0;
  uid_t uid = static_cast<uid_t>(-1);
  gid_t gid = static_cast<gid_t>(-1);
  std::vector<gid_t> groups;  // supplementary groups
};

struct AccessPolicy {
  std::optional<gid_t> allowedGroup;
  std::vector<uid_t> allowedUids;
};

// The identity of the process at the other end of a connected UNIX socket.
bool ReadPeerIdentity(int fd, PeerIdentity* peer);

bool IsAllowed(const AccessPolicy& policy, const PeerIdentity& peer);

}  // namespace netd
