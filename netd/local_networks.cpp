/*
 * Walks the machine's interfaces and turns each IPv4 address with a netmask, loopback and the
 * named TUN device aside, into its subnet. Two interfaces on one subnet give a single entry.
 */
#include "local_networks.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace netd {

std::vector<Subnet> ReadLocalNetworks(const std::string& tunName) {
  std::vector<Subnet> subnets;
  ifaddrs* list = nullptr;
  // To the caller a failed query looks like a machine with no networks.
  if (getifaddrs(&list) != 0) return subnets;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask) continue;
    if ((entry->ifa_flags & IFF_LOOPBACK) || tunName == entry->ifa_name) continue;
    const uint32_t address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
    const uint32_t mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
    Subnet subnet;
    subnet.address = address & mask;
    subnet.prefixLength = __builtin_popcount(mask);
    const bool known = std::any_of(subnets.begin(), subnets.end(), [&](const Subnet& other) {
      return other.address == subnet.address && other.prefixLength == subnet.prefixLength;
    });
    if (!known) subnets.push_back(subnet);
  }
  freeifaddrs(list);
  return subnets;
}

}  // namespace netd
