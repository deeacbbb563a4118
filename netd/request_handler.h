#pragma once
// The helper's decisions, one request line at a time: who may ask, which connection owns
// the running mode, and what each verb does. A mode belongs to the connection that set it
// up and ends when that connection closes, so a killed client gives the network back. A
// kill switch set by "block" belongs to nobody: it holds until a "down" of the mode's owner
// or a "restore".

#include <optional>
#include <string>
#include <string_view>

#include "network_control.h"
#include "peer_access.h"
#include "request.h"

namespace netd {

class RequestHandler {
 public:
  RequestHandler(NetworkControl& control, AccessPolicy policy) : control_(control), policy_(std::move(policy)) {}
  // Whether `peer` may ask anything at all.
  bool Allows(const PeerIdentity& peer) const { return IsAllowed(policy_, peer); }
  static constexpr const char* kNotAllowed =
      "error not allowed: this user may not change the network (see quorvex-netd --help)";
  // The answer line (without line feed) to one request line of connection `connection`.
  std::string Handle(int connection, const PeerIdentity& peer, std::string_view line);
  // The connection closed: a mode it owns is taken down; a kill switch it asked for holds.
  void Closed(int connection);
  // The helper ends: the same as the owner closing.
  void Shutdown();
  bool Active() const { return owner_.has_value(); }
  // A descriptor to send along with the last answer (the TUN device of an "up"), or -1.
  // The caller closes it after sending.
  int TakeDescriptorToPass() {
    const int fd = pass_;
    pass_ = -1;
    return fd;
  }

 private:
  NetworkControl& control_;
  AccessPolicy policy_;
  std::optional<int> owner_;
  Request active_;
  int pass_ = -1;
};

}  // namespace netd
