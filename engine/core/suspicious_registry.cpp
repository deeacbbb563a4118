#include "core/suspicious_registry.h"

#include <arpa/inet.h>

#include <mutex>
#include <new>
#include <set>

#include "core/engine_state.h"
#include "links/links.h"
#include "links/route_manager.h"
#include "platform/platform_routes.h"

namespace {
constexpr const char* kHostMask = "255.255.255.255";
constexpr uint32_t kRouteTypeDirect = 3;
constexpr uint32_t kRouteTypeIndirect = 4;
constexpr uint32_t kRouteProtocolNetworkManagement = 3;
constexpr uint32_t kNoMetric = 0xFFFFFFFF;
constexpr uint8_t kLoopbackFirstOctet = 127;

std::mutex registryLock;
std::set<std::string>& Registry() {
  static auto* addresses = new std::set<std::string>;  // used by detached threads up to exit
  return *addresses;
}

CRouteMgr* RouteManager() { return static_cast<CRouteMgr*>(Engine().routeManager.load()); }

// Strict dotted IPv4 text only: anything else would turn into a route to a wrong address.
bool ParseIPv4(const std::string& text, uint32_t* networkOrder) {
  in_addr parsed{};
  if (text.empty() || inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
  *networkOrder = parsed.s_addr;
  return true;
}

// 1 when the route was handed to the system and recorded in the manager's table.
int AddHostRoute(CRouteMgr& manager, const std::string& address, const std::string& mask) {
  uint32_t destination = 0;
  uint32_t maskBits = 0;
  uint32_t nextHop = 0;
  if (!manager.usable || !ParseIPv4(address, &destination) || !ParseIPv4(mask, &maskBits)) return 0;
  if ((ntohl(destination) >> 24) == kLoopbackFirstOctet) return 0;
  if (!ParseIPv4(manager.primaryGateway, &nextHop)) return 0;

  auto* row = new (std::nothrow) CRouteRow{};
  if (!row) return 0;  // unregistered, so a later push tries again
  row->destination = destination;
  row->mask = maskBits;
  row->policy = 0;
  row->nextHop = nextHop;
  row->interfaceIndex = manager.primaryInterfaceIndex;
  row->type = manager.primaryGatewayOnLink ? kRouteTypeDirect : kRouteTypeIndirect;
  row->protocol = kRouteProtocolNetworkManagement;
  row->age = 0;
  row->nextHopAS = 0;
  row->metric1 = manager.primaryMetric + 1;
  row->metric2 = row->metric3 = row->metric4 = row->metric5 = kNoMetric;

  // Not examined: a route that already exists counts as added.
  ActiveRouteSink().AddHostRoute(*row);

  std::lock_guard<std::mutex> lock(manager.routeTableLock);
  // The table keeps its first entry for a key; a row it does not take is ours to free.
  if (!manager.routeTable.emplace(address + mask, row).second) delete row;
  return 1;
}
}  // namespace

int IsSuspiciousAddressAdded(const std::string& address) {
  if (!RouteManager()) return 1;
  std::lock_guard<std::mutex> lock(registryLock);
  return Registry().count(address) ? 1 : 0;
}

bool PushSuspiciousAddress(const std::string& address) {
  CRouteMgr* manager = RouteManager();
  if (!manager) return false;
  if (IsSuspiciousAddressAdded(address)) return false;
  if (!AddHostRoute(*manager, address, kHostMask)) return false;
  std::lock_guard<std::mutex> lock(registryLock);
  return Registry().insert(address).second;
}

void ClearSuspiciousAddresses() {
  std::lock_guard<std::mutex> lock(registryLock);
  Registry().clear();
}

bool CheckSuspiciousDestination(size_t openChannels, const std::string& address,
                                const std::function<size_t()>& countSameDestination) {
  if (openChannels < kSuspiciousOpenChannels) return false;
  if (IsSuspiciousAddressAdded(address)) return false;
  if (countSameDestination() < kSuspiciousChannelsPerDestination) return false;
  return PushSuspiciousAddress(address);
}
