#pragma once
// Where host routes go: the system's routing table in production, a recording fake in
// tests. The suspicious-address registry is the only caller.

#include "links/route_manager.h"

class RouteSink {
 public:
  virtual ~RouteSink() = default;
  // Installs the route of `row` (destination, mask, next hop, interface, type, metric 1);
  // true when the system accepted it.
  virtual bool AddHostRoute(const CRouteRow& row) = 0;
};

// The sink in use: the rtnetlink one unless a test replaced it.
RouteSink& ActiveRouteSink();

// Test seam: routes go to `sink` from now on; null restores the rtnetlink sink. The
// caller keeps `sink` alive while it is set.
void SetRouteSink(RouteSink* sink);
