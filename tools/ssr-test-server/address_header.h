#pragma once
// The Shadowsocks address header at the start of every stream and UDP packet:
// ATYP (1 IPv4, 3 host name, 4 IPv6), the address, the port big-endian.

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/socket.h>

#include "bytes.h"

namespace ssrts {

struct TargetAddress {
  std::string host;
  uint16_t port = 0;
};

// > 0: header length; 0: incomplete; -1: malformed (`why` says how).
int ParseAddressHeader(const uint8_t* data, size_t length, TargetAddress& target, std::string& why);
// The header for a sockaddr (IPv4 or IPv6) as the server writes it into UDP replies.
Bytes BuildAddressHeader(const sockaddr* address);

}  // namespace ssrts
