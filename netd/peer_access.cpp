/*
 * Asks the kernel who is at the other end of a socket, then checks that identity against the
 * policy. IsAllowed relies on the ids and groups ReadPeerIdentity filled in, so it is meant for a
 * peer whose read succeeded.
 */
#include "peer_access.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace netd {

bool ReadPeerIdentity(int fd, PeerIdentity* peer) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials))
    return false;
  peer->pid = credentials.pid;
  peer->uid = credentials.uid;
  peer->gid = credentials.gid;
  // The supplementary groups as they were when the peer connected; ask for the size first.
  std::vector<gid_t> groups(64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    socklen_t bytes = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
    if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &bytes) == 0) {
      // The kernel sets bytes to what it wrote: 12 means three groups. The zeros left behind them
      // would read as group 0.
      groups.resize(bytes / sizeof(gid_t));
      peer->groups = groups;
      return true;
    }
    if (errno != ERANGE) return false;
    // With ERANGE, bytes holds the size needed: 100 groups give 400, so the second try has room
    // for 101.
    groups.resize(bytes / sizeof(gid_t) + 1);
  }
  return false;
}

bool IsAllowed(const AccessPolicy& policy, const PeerIdentity& peer) {
  if (peer.uid == 0) return true;
  if (std::find(policy.allowedUids.begin(), policy.allowedUids.end(), peer.uid) != policy.allowedUids.end())
    return true;
  if (!policy.allowedGroup) return false;
  const gid_t group = *policy.allowedGroup;
  return peer.gid == group || std::find(peer.groups.begin(), peer.groups.end(), group) != peer.groups.end();
}

}  // namespace netd
