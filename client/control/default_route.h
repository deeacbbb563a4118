#pragma once
// The machine's default routes, read from the kernel's tables. Whether the machine has a way
// out at all: at login the desktop may start the client before the network manager has
// brought a link up, and the connect at start waits for one. Where the way out leads: the
// next hop that whole-machine mode records for destinations leaving outside the tunnel.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// A row of /proc/net/route with destination and mask 0.0.0.0.
struct Ipv4DefaultRoute {
  std::string interface;
  uint32_t gateway = 0;  // network order, as the table prints it; 0 for an on-link route
  unsigned long flags = 0;
  uint32_t metric = 0;
};
// The default routes of a table in /proc/net/route's format, in its order.
std::vector<Ipv4DefaultRoute> Ipv4DefaultRoutes(std::string_view table);

// From the kernel's tables as /proc/net/route and /proc/net/ipv6_route print them: a default
// route that is up, not a reject route, on another interface than loopback.
bool RouteTablesHaveDefault(std::string_view ipv4_table, std::string_view ipv6_table);
// The same for this machine's tables now.
bool HasDefaultRoute();

}  // namespace quorvex
