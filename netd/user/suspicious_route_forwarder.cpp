#include "suspicious_route_forwarder.h"

#include <vector>

namespace netd {

int SuspiciousRouteForwarder::Forward(CRouteMgr& routes, NetdClient& helper) {
  std::vector<uint32_t> fresh;
  {
    // The engine adds entries under this lock; the requests go out after it is released.
    std::lock_guard<std::mutex> lock(routes.routeTableLock);
    for (const auto& [key, row] : routes.routeTable)
      if (row && !sent_.count(row->destination)) fresh.push_back(row->destination);
  }
  int accepted = 0;
  for (uint32_t destination : fresh) {
    Request bypass;
    bypass.verb = Verb::Bypass;
    bypass.bypassAddress = destination;
    std::string answer, error;
    // A refused address (the helper's set is full, the mode is off) is tried again next time.
    if (!helper.Send(bypass, &answer, &error)) continue;
    sent_.insert(destination);
    ++accepted;
  }
  return accepted;
}

}  // namespace netd
