// The UDP side of whole-machine mode from arbitrary bytes: the input is read as a packet
// from the TUN device (any local program's datagram) and as a reply frame from the UDP
// gateway. A datagram that parses must survive the way to a gateway frame and back into a
// packet unchanged.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "netd/user/udp_packets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exact-size copy, so that AddressSanitizer sees any read past the end.
  const std::vector<uint8_t> input(data, data + size);
  netd::UdpDatagram datagram;
  if (netd::ParseIpv4Udp(input.data(), input.size(), &datagram)) {
    if (datagram.data < input.data() || datagram.data + datagram.length > input.data() + input.size())
      __builtin_trap();
    const std::vector<uint8_t> frame =
        netd::BuildUdpgwFrame(7, 0, datagram.destination, datagram.data, datagram.length);
    if (frame.size() < 2) __builtin_trap();
    // The gateway answers in the same layout: read the frame back as a reply.
    netd::UdpgwReply reply;
    if (!netd::ParseUdpgwReply(frame.data() + 2, frame.size() - 2, &reply) || reply.id != 7 ||
        !(reply.source == datagram.destination) || reply.length != datagram.length ||
        (reply.length && std::memcmp(reply.data, datagram.data, reply.length) != 0))
      __builtin_trap();
    const std::vector<uint8_t> packet = netd::BuildIpv4Udp(datagram);
    netd::UdpDatagram again;
    if (!netd::ParseIpv4Udp(packet.data(), packet.size(), &again) || again.length != datagram.length ||
        !(again.source == datagram.source) || !(again.destination == datagram.destination))
      __builtin_trap();
  }
  netd::UdpgwReply reply;
  if (netd::ParseUdpgwReply(input.data(), input.size(), &reply)) {
    if (reply.data + reply.length != input.data() + input.size()) __builtin_trap();
  }
  return 0;
}
