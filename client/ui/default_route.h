#pragma once
// Whether the machine has a way out: a default route (IPv4 or IPv6) that is up, on another
// interface than loopback. At login the desktop may start the client before the network
// manager has brought a link up; the connect at start waits for this.

#include <string_view>

namespace quorvex::ui {

// From the kernel's tables as /proc/net/route and /proc/net/ipv6_route print them.
bool RouteTablesHaveDefault(std::string_view ipv4_table, std::string_view ipv6_table);
// The same for this machine's tables now.
bool HasDefaultRoute();

}  // namespace quorvex::ui
