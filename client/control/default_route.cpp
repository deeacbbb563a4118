/*
 * Answers whether the machine has a way out by parsing the kernel's route tables as text. A row
 * that lacks the expected fields is skipped and the rest of the table still counts.
 * Ipv4DefaultRoutes returns the IPv4 defaults whatever their flags; the yes-or-no checks then drop
 * loopback, down and reject routes. No state is kept between calls.
 */
#include "control/default_route.h"

#include <sstream>
#include <string>

#include "common/files.h"

namespace quorvex {
namespace {

constexpr unsigned long kRouteUp = 0x0001;       // RTF_UP
constexpr unsigned long kRouteReject = 0x0200;   // RTF_REJECT: the kernel's "unreachable" default

bool ParseHex(const std::string& text, unsigned long* value) {
  // std::stoul throws on text without digits and accepts a sign, so both are refused here first.
  if (text.empty() || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  *value = std::stoul(text, nullptr, 16);
  return true;
}

bool Usable(const std::string& interface, unsigned long flags) {
  return interface != "lo" && (flags & kRouteUp) != 0 && (flags & kRouteReject) == 0;
}

bool Ipv4Default(std::string_view table) {
  for (const Ipv4DefaultRoute& route : Ipv4DefaultRoutes(table))
    if (Usable(route.interface, route.flags)) return true;
  return false;
}

// "destination prefix source prefix next-hop metric refcnt use flags interface", no heading.
bool Ipv6Default(std::string_view table) {
  std::istringstream lines{std::string(table)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string destination, prefix, source, source_prefix, next_hop, metric, refcnt, use, flags_text, interface;
    unsigned long flags = 0;
    if (!(fields >> destination >> prefix >> source >> source_prefix >> next_hop >> metric >> refcnt >> use >>
          flags_text >> interface))
      continue;
    // The prefix length is hexadecimal text and must be "00": ::/1 has the same all-zero
    // destination but prefix "01", and is no default route.
    if (destination == std::string(32, '0') && prefix == "00" && ParseHex(flags_text, &flags) &&
        Usable(interface, flags))
      return true;
  }
  return false;
}

}  // namespace

// "Iface Destination Gateway Flags RefCnt Use Metric Mask ...", a heading line first.
std::vector<Ipv4DefaultRoute> Ipv4DefaultRoutes(std::string_view table) {
  std::vector<Ipv4DefaultRoute> routes;
  std::istringstream lines{std::string(table)};
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string interface, destination, gateway, flags_text, refcnt, use, metric, mask;
    unsigned long flags = 0, next_hop = 0;
    if (!(fields >> interface >> destination >> gateway >> flags_text >> refcnt >> use >> metric >> mask)) continue;
    if (destination != "00000000" || mask != "00000000" || !ParseHex(flags_text, &flags) ||
        !ParseHex(gateway, &next_hop) || metric.find_first_not_of("0123456789") != std::string::npos)
      continue;
    routes.push_back({interface, static_cast<uint32_t>(next_hop), flags, static_cast<uint32_t>(std::stoul(metric))});
  }
  return routes;
}

bool RouteTablesHaveDefault(std::string_view ipv4_table, std::string_view ipv6_table) {
  return Ipv4Default(ipv4_table) || Ipv6Default(ipv6_table);
}

bool HasDefaultRoute() {
  std::string ipv4, ipv6;
  // A table that stays empty yields no route, so the answer then rests on the other one.
  ReadFileBytes("/proc/net/route", ipv4);
  ReadFileBytes("/proc/net/ipv6_route", ipv6);
  return RouteTablesHaveDefault(ipv4, ipv6);
}

}  // namespace quorvex
