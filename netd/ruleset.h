#pragma once
// The nftables text of whole-machine mode, built only from validated integers, addresses
// formatted by us, an interface name of a fixed character set, and our own fixed names.
//
// Table "inet quorvex" (the mode): TCP over IPv4 is redirected to the user's listener,
// which reads the original destination (SO_ORIGINAL_DST) and relays it through the engine;
// UDP over IPv4 is marked so that policy routing sends it into the user's TUN device;
// IPv6 is refused at once (TCP reset, ICMPv6 unreachable) so programs fall back to IPv4.
// Left out: loopback, the tunnel server's address and port (the engine's own connections,
// matched by destination so they need no privilege and no mark), DHCP, broadcast and
// multicast, the local networks (when allowed) and bypassed destinations.
// Table "inet quorvex_block" (kill switch): drops everything else leaving the machine; it
// is set before the mode (from the user's connect) and outlives it until the user
// disconnects or restores.

#include <cstdint>
#include <string>
#include <vector>

#include "request.h"

namespace netd {

inline constexpr const char* kModeTable = "quorvex";
inline constexpr const char* kBlockTable = "quorvex_block";
// Marks UDP for the policy rule that routes it into the TUN device.
inline constexpr uint32_t kUdpMark = 0x7175;
inline constexpr uint32_t kUdpRouteTable = 7175;
inline constexpr uint32_t kUdpRulePriority = 7175;

struct Subnet {
  uint32_t address = 0;  // network order, host bits cleared
  int prefixLength = 32;
};

std::string ModeRuleset(const Request& up, const std::vector<Subnet>& localNetworks);
// For an `up` with block=1 or a `block` request: besides loopback, DHCP and (when allowed)
// the local networks, only the server (when known) and the request's allowed endpoints.
std::string BlockRuleset(const Request& request, const std::vector<Subnet>& localNetworks);
// Replaces the elements of the local-network set of `table`.
std::string LocalNetworksUpdate(const char* table, const std::vector<Subnet>& localNetworks);
std::string BypassAddition(uint32_t address);
// Removes `table` whether or not it exists, in one transaction.
std::string TableRemoval(const char* table);

}  // namespace netd
