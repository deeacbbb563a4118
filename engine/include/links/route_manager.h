#pragma once
// Route manager record for hosts that route the machine's traffic into the tunnel (for
// example through a TUN/TAP forwarder). The host hands a pointer to a CRouteMgr to
// SetRouteMgrObj (links.h) and keeps it alive while the library may use it. For every
// suspicious address pushed, the engine adds a host route through the primary gateway and
// records the row in `routeTable`; the host owns the entries and rows (release rows with
// `delete`) and removes the routes when it wants them gone. The record holds C++ members,
// so only C++ hosts can supply it; links.h itself stays plain C.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// One IPv4 route row, fields in the order of the classic IP forwarding row. Addresses and
// the mask are in network byte order.
struct CRouteRow {
  uint32_t destination;
  uint32_t mask;
  uint32_t policy;
  uint32_t nextHop;
  uint32_t interfaceIndex;  // Linux interface index
  uint32_t type;            // 3 direct (gateway on-link), 4 indirect
  uint32_t protocol;        // 3 network management
  uint32_t age;
  uint32_t nextHopAS;
  uint32_t metric1;
  uint32_t metric2;  // metrics 2 to 5: 0xFFFFFFFF, no metric
  uint32_t metric3;
  uint32_t metric4;
  uint32_t metric5;
};

struct CRouteMgr {
  uint32_t reserved;                 // not used by the engine
  uint32_t usable;                   // non-zero: routes may be added
  uint32_t primaryGatewayOnLink;     // non-zero: routes through it are direct (type 3)
  uint32_t secondaryGatewayOnLink;   // not used by the engine
  std::string primaryGateway;        // dotted IPv4 next hop
  std::string secondaryGateway;      // not used by the engine
  uint32_t primaryInterfaceIndex;    // interface of the added routes
  uint32_t secondaryInterfaceIndex;  // not used by the engine
  uint32_t primaryMetric;            // added routes get this value + 1
  uint32_t secondaryMetric;          // not used by the engine
  // Key: address text directly followed by mask text ("203.0.113.5255.255.255.255").
  std::map<std::string, CRouteRow*> routeTable;
  std::mutex routeTableLock;  // guards routeTable
};
