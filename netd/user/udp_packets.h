#pragma once
// The two formats the UDP side of whole-machine mode translates between: IPv4/UDP packets
// as the TUN device carries them, and the udpgw frames of the engine's UDP gateway
// (length (2, little-endian), flags (1), connection id (2, little-endian), IPv4 address
// (4), port (2, big-endian), data). Only datagrams: no stream state, no TCP here.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace netd {

struct UdpEndpoint {
  uint32_t address = 0;  // network order
  uint16_t port = 0;     // host order
  bool operator==(const UdpEndpoint& other) const { return address == other.address && port == other.port; }
};

struct UdpDatagram {
  UdpEndpoint source;
  UdpEndpoint destination;
  const uint8_t* data = nullptr;
  size_t length = 0;
};

// Reads an IPv4 UDP packet; false for anything else (other protocols, IPv6, fragments,
// lengths that do not add up).
bool ParseIpv4Udp(const uint8_t* packet, size_t length, UdpDatagram* datagram);

// The IPv4 UDP packet for `datagram`, with both checksums.
std::vector<uint8_t> BuildIpv4Udp(const UdpDatagram& datagram);

inline constexpr uint8_t kUdpgwFlagRebind = 0x02;
inline constexpr uint8_t kUdpgwFlagIpv6 = 0x08;

// The frame that sends `data` to `destination` on connection `id`; empty when too long.
std::vector<uint8_t> BuildUdpgwFrame(uint16_t id, uint8_t flags, const UdpEndpoint& destination, const uint8_t* data,
                                     size_t length);

struct UdpgwReply {
  uint8_t flags = 0;
  uint16_t id = 0;
  UdpEndpoint source;
  const uint8_t* data = nullptr;
  size_t length = 0;
};

// Reads a reply frame body (the bytes after the length field); false when too short or
// not IPv4.
bool ParseUdpgwReply(const uint8_t* body, size_t length, UdpgwReply* reply);

}  // namespace netd
