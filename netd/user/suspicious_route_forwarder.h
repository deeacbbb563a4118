#pragma once
// The engine's suspicious-address registry in whole-machine mode. The engine records each
// address it pushes in the route manager record the host gave it (SetRouteMgrObj); its
// own attempt to add the host route fails without privileges, so the host forwards the
// recorded destinations to quorvex-netd, which leaves them out of the tunnel: they leave
// through the physical network. Polled from the host's own timer; no thread of its own.

#include <cstdint>
#include <set>

#include "links/route_manager.h"
#include "netd_client.h"

namespace netd {

class SuspiciousRouteForwarder {
 public:
  // Sends a bypass request for every destination in `routes` not sent before, on the
  // connection that switched the mode on. Returns how many the helper accepted.
  int Forward(CRouteMgr& routes, NetdClient& helper);

 private:
  std::set<uint32_t> sent_;
};

}  // namespace netd
