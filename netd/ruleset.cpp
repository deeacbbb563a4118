#include "ruleset.h"

#include <arpa/inet.h>

namespace netd {
namespace {

std::string SubnetText(const Subnet& subnet) {
  return AddressText(subnet.address) + "/" + std::to_string(subnet.prefixLength);
}

std::string LocalNetworkSet(const std::vector<Subnet>& localNetworks) {
  std::string text = "  set lan4 { type ipv4_addr; flags interval; auto-merge;";
  if (!localNetworks.empty()) {
    text += " elements = { ";
    for (size_t i = 0; i < localNetworks.size(); ++i) text += (i ? ", " : "") + SubnetText(localNetworks[i]);
    text += " };";
  }
  return text + " }\n";
}

// Destinations that never enter the tunnel, as "return" rules of a capture chain.
// `localDns` goes between the machine's own addresses (a resolver on this machine is left
// alone: its upstream queries are what leaves) and the local-network exception.
std::string LeftOut(const Request& up, const char* protocol, const std::string& localDns) {
  const std::string server = AddressText(up.serverAddress);
  std::string text;
  text += "    oif \"lo\" return\n";
  text += "    ip daddr 127.0.0.0/8 return\n";
  text += "    ip daddr " + server + " " + protocol + " dport " + std::to_string(up.serverPort) + " return\n";
  text += "    fib daddr type { local, broadcast, multicast } return\n";
  text += localDns;
  if (up.allowLan) text += "    ip daddr @lan4 return\n";
  text += "    ip daddr @bypass4 return\n";
  return text;
}

// DNS to the local network (mostly the router) is not left direct with the rest of it:
// marked for the TUN device like any UDP, and given the tunnel's resolver in nat_output.
std::string LocalDnsUdp(const Request& up) {
  if (!up.dnsAddress) return "";
  return "    ip daddr @lan4 udp dport 53 meta mark set " + std::to_string(kUdpMark) + " return\n";
}

// Over TCP, to the user's listener that relays it to the same resolver; without one,
// refused at once rather than left direct.
std::string LocalDnsTcp(const Request& up) {
  if (!up.dnsAddress) return "";
  if (up.dnsRedirectPort)
    return "    ip daddr @lan4 tcp dport 53 redirect to :" + std::to_string(up.dnsRedirectPort) + "\n";
  return "    ip daddr @lan4 tcp dport 53 reject with tcp reset\n";
}

}  // namespace

std::string ModeRuleset(const Request& up, const std::vector<Subnet>& localNetworks) {
  const std::string port = std::to_string(up.redirectPort);
  std::string text = TableRemoval(kModeTable);
  text += std::string("table inet ") + kModeTable + " {\n";
  text += LocalNetworkSet(localNetworks);
  text += "  set bypass4 { type ipv4_addr; size 4096; }\n";
  // TCP: the kernel keeps the original destination for SO_ORIGINAL_DST.
  text += "  chain capture_tcp {\n" + LeftOut(up, "tcp", LocalDnsTcp(up)) + "    meta l4proto tcp redirect to :" + port +
          "\n  }\n";
  text += "  chain nat_output {\n    type nat hook output priority -100; policy accept;\n";
  text += "    meta nfproto ipv4 meta l4proto tcp jump capture_tcp\n";
  // The marked queries to the local network go to the tunnel's resolver; connection
  // tracking turns the answers back into ones from the address the program asked.
  if (up.dnsAddress)
    text += "    meta nfproto ipv4 meta mark " + std::to_string(kUdpMark) + " ip daddr @lan4 udp dport 53 dnat ip to " +
            AddressText(up.dnsAddress) + ":53\n";
  text += "  }\n";
  // UDP: DHCP stays on the wire; the rest is marked and re-routed into the TUN device.
  text += "  chain capture_udp {\n" + LeftOut(up, "udp", LocalDnsUdp(up)) + "    udp dport { 67, 68 } return\n";
  text += "    meta mark set " + std::to_string(kUdpMark) + "\n  }\n";
  text += "  chain route_output {\n    type route hook output priority -150; policy accept;\n";
  text += "    meta nfproto ipv4 meta l4proto udp jump capture_udp\n  }\n";
  // Replies written into the TUN device carry the mark too, so the reverse-path check
  // (src_valid_mark on the device) finds them on the route their requests took.
  text += "  chain mark_replies {\n    type filter hook prerouting priority -150; policy accept;\n";
  text += "    iifname \"" + up.tunName + "\" meta mark set " + std::to_string(kUdpMark) + "\n  }\n";
  // IPv6 cannot be carried: refused at once, so programs fall back to IPv4 without waiting.
  text += "  chain refuse_ipv6 {\n    type filter hook output priority 0; policy accept;\n";
  text += "    meta nfproto != ipv6 return\n";
  text += "    oif \"lo\" return\n";
  text += "    icmpv6 type { nd-router-solicit, nd-neighbor-solicit, nd-neighbor-advert } return\n";
  if (up.allowLan) text += "    ip6 daddr { fe80::/10, ff00::/8 } return\n";
  text += "    udp dport 547 return\n";
  text += "    meta l4proto tcp reject with tcp reset\n";
  text += "    reject with icmpx type admin-prohibited\n  }\n";
  text += "}\n";
  return text;
}

std::string BlockRuleset(const Request& request, const std::vector<Subnet>& localNetworks) {
  std::string text = TableRemoval(kBlockTable);
  text += std::string("table inet ") + kBlockTable + " {\n";
  text += LocalNetworkSet(localNetworks);
  // After the mode's chains. The output interface a chain sees is the one of the first
  // route, also after the mode re-routed the packet, so what the mode captured is told by
  // its new destination (TCP redirected to loopback) or its mark (UDP for the TUN device).
  text += "  chain block_output {\n    type filter hook output priority 10; policy drop;\n";
  text += "    oif \"lo\" accept\n";
  text += "    ip daddr 127.0.0.0/8 accept\n";
  text += "    meta mark " + std::to_string(kUdpMark) + " accept\n";
  if (request.serverAddress) {
    const std::string server = AddressText(request.serverAddress);
    const std::string serverPort = std::to_string(request.serverPort);
    text += "    ip daddr " + server + " tcp dport " + serverPort + " accept\n";
    text += "    ip daddr " + server + " udp dport " + serverPort + " accept\n";
    // The connect's reachability check pings the server before the engine starts.
    text += "    ip daddr " + server + " icmp type echo-request accept\n";
  }
  for (const Endpoint& endpoint : request.allowed)
    text += "    ip daddr " + AddressText(endpoint.address) + " tcp dport " + std::to_string(endpoint.port) + " accept\n";
  text += "    udp dport { 67, 68 } accept\n";
  text += "    icmpv6 type { nd-router-solicit, nd-neighbor-solicit, nd-neighbor-advert } accept\n";
  if (request.allowLan) {
    text += "    ip daddr @lan4 accept\n";
    text += "    fib daddr type { broadcast, multicast } accept\n";
    text += "    ip6 daddr { fe80::/10, ff00::/8 } accept\n";
  }
  text += "    meta l4proto tcp reject with tcp reset\n";
  text += "    reject with icmpx type admin-prohibited\n  }\n";
  text += "}\n";
  return text;
}

std::string LocalNetworksUpdate(const char* table, const std::vector<Subnet>& localNetworks) {
  std::string text = std::string("flush set inet ") + table + " lan4\n";
  if (localNetworks.empty()) return text;
  text += std::string("add element inet ") + table + " lan4 { ";
  for (size_t i = 0; i < localNetworks.size(); ++i) text += (i ? ", " : "") + SubnetText(localNetworks[i]);
  return text + " }\n";
}

std::string BypassAddition(uint32_t address) {
  return std::string("add element inet ") + kModeTable + " bypass4 { " + AddressText(address) + " }\n";
}

std::string TableRemoval(const char* table) {
  return std::string("add table inet ") + table + "\ndelete table inet " + table + "\n";
}

}  // namespace netd
