/*
 * Converts between address header bytes and host and port values. Parsing checks that enough bytes
 * have arrived before reading each part, so a caller can retry with a longer buffer after a 0.
 * Building goes the other way, from a socket address to bytes.
 */
#include "address_header.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace ssrts {

int ParseAddressHeader(const uint8_t* data, size_t length, TargetAddress& target, std::string& why) {
  if (length < 1) return 0;
  char text[INET6_ADDRSTRLEN] = {};
  switch (data[0]) {
    case 1:
      // 7 is one type byte, four address bytes and two port bytes; the IPv6 case has 16 address
      // bytes, hence 19.
      if (length < 7) return 0;
      inet_ntop(AF_INET, data + 1, text, sizeof text);
      target.host = text;
      target.port = ReadBE16(data + 5);
      return 7;
    case 4:
      if (length < 19) return 0;
      inet_ntop(AF_INET6, data + 1, text, sizeof text);
      target.host = text;
      target.port = ReadBE16(data + 17);
      return 19;
    case 3: {
      if (length < 2) return 0;
      size_t n = data[1];
      if (n == 0) {
        why = "address header: empty host name";
        return -1;
      }
      // n + 4 counts the type, the length byte, the name and the port: an 11-byte name needs 15
      // bytes.
      if (length < n + 4) return 0;
      target.host.assign(reinterpret_cast<const char*>(data + 2), n);
      target.port = ReadBE16(data + 2 + n);
      return static_cast<int>(n + 4);
    }
    default:
      why = "address header: unknown address type " + std::to_string(data[0]);
      return -1;
  }
}

Bytes BuildAddressHeader(const sockaddr* address) {
  Bytes out;
  if (address->sa_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(address);
    out.push_back(1);
    Append(out, reinterpret_cast<const uint8_t*>(&in->sin_addr), 4);
    // sin_port is already in network order, so its bytes are copied unswapped. Other address
    // families give an empty result.
    Append(out, reinterpret_cast<const uint8_t*>(&in->sin_port), 2);
  } else if (address->sa_family == AF_INET6) {
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    out.push_back(4);
    Append(out, reinterpret_cast<const uint8_t*>(&in6->sin6_addr), 16);
    Append(out, reinterpret_cast<const uint8_t*>(&in6->sin6_port), 2);
  }
  return out;
}

}  // namespace ssrts
