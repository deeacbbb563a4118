/*
 * Converts between raw IPv4 UDP packets, datagrams and udpgw frames, without any I/O or kept
 * state. The parsers check lengths before reading fields and return pointers into the caller's
 * buffer, which must outlive the result; the builders return a fresh vector, empty when the result
 * would exceed a 16-bit length. Addresses are copied as they stand in network order, while ports
 * and lengths are converted to host order.
 */
#include "udp_packets.h"

#include <arpa/inet.h>

#include <cstring>

namespace netd {
namespace {

constexpr size_t kIpv4HeaderLength = 20;
constexpr size_t kUdpHeaderLength = 8;
constexpr uint8_t kProtocolUdp = 17;
// Replies leave the TUN device towards local sockets only.
constexpr uint8_t kReplyTtl = 64;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void Write16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value);
}

// Adds big-endian 16-bit words to `sum`, so calls can be chained over separate ranges. An odd last
// byte counts as the high half of a word padded with zero: 0xAB adds 0xAB00.
uint32_t SumWords(const uint8_t* data, size_t length, uint32_t sum) {
  for (size_t i = 0; i + 1 < length; i += 2) sum += Read16(data + i);
  if (length & 1) sum += static_cast<uint32_t>(data[length - 1]) << 8;
  return sum;
}

// One pass may carry again, hence the loop: 0x2FFFF becomes 0xFFFF + 2 = 0x10001, then 1 + 1 = 2,
// and the complement is 0xFFFD.
uint16_t Fold(uint32_t sum) {
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

}  // namespace

bool ParseIpv4Udp(const uint8_t* packet, size_t length, UdpDatagram* datagram) {
  if (length < kIpv4HeaderLength || (packet[0] >> 4) != 4) return false;
  // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes, and options make it longer.
  const size_t headerLength = static_cast<size_t>(packet[0] & 0x0F) * 4;
  const size_t totalLength = Read16(packet + 2);
  if (headerLength < kIpv4HeaderLength || totalLength > length || totalLength < headerLength + kUdpHeaderLength)
    return false;
  if (packet[9] != kProtocolUdp) return false;
  // Fragments (more-fragments flag or an offset) are not reassembled here.
  if (Read16(packet + 6) & 0x3FFF) return false;
  const uint8_t* udp = packet + headerLength;
  const size_t udpLength = Read16(udp + 4);
  // The subtraction cannot wrap, as totalLength was checked above to cover the header plus 8
  // bytes.
  if (udpLength < kUdpHeaderLength || udpLength > totalLength - headerLength) return false;
  std::memcpy(&datagram->source.address, packet + 12, 4);
  std::memcpy(&datagram->destination.address, packet + 16, 4);
  datagram->source.port = Read16(udp);
  datagram->destination.port = Read16(udp + 2);
  datagram->data = udp + kUdpHeaderLength;
  datagram->length = udpLength - kUdpHeaderLength;
  return true;
}

std::vector<uint8_t> BuildIpv4Udp(const UdpDatagram& datagram) {
  const size_t udpLength = kUdpHeaderLength + datagram.length;
  const size_t total = kIpv4HeaderLength + udpLength;
  // The largest payload that passes is 65507 bytes: 20 + 8 + 65507 = 65535.
  if (total > 0xFFFF) return {};
  std::vector<uint8_t> packet(total);
  uint8_t* ip = packet.data();
  ip[0] = 0x45;
  Write16(ip + 2, static_cast<uint16_t>(total));
  ip[8] = kReplyTtl;
  ip[9] = kProtocolUdp;
  std::memcpy(ip + 12, &datagram.source.address, 4);
  std::memcpy(ip + 16, &datagram.destination.address, 4);
  // Computed once the other header fields are set and while the checksum's own bytes are still
  // zero from the vector's initialisation; the sum would be wrong otherwise.
  Write16(ip + 10, Fold(SumWords(ip, kIpv4HeaderLength, 0)));
  uint8_t* udp = ip + kIpv4HeaderLength;
  Write16(udp, datagram.source.port);
  Write16(udp + 2, datagram.destination.port);
  Write16(udp + 4, static_cast<uint16_t>(udpLength));
  if (datagram.length) std::memcpy(udp + kUdpHeaderLength, datagram.data, datagram.length);
  // Pseudo-header: addresses, protocol, UDP length.
  uint32_t sum = SumWords(ip + 12, 8, 0) + kProtocolUdp + static_cast<uint32_t>(udpLength);
  uint16_t checksum = Fold(SumWords(udp, udpLength, sum));
  // In UDP over IPv4 a zero checksum means that none was computed, so a result of zero is sent as
  // 0xFFFF, its equal in ones' complement.
  Write16(udp + 6, checksum == 0 ? 0xFFFF : checksum);
  return packet;
}

std::vector<uint8_t> BuildUdpgwFrame(uint16_t id, uint8_t flags, const UdpEndpoint& destination, const uint8_t* data,
                                     size_t length) {
  // Flags, id, address, port and payload; the length field does not count itself. A 3-byte payload
  // gives a body of 12 and a frame of 14 bytes starting 0x0C 0x00. Length and id go low byte
  // first, the port high byte first.
  const size_t body = 1 + 2 + 4 + 2 + length;
  if (body > 0xFFFF) return {};
  std::vector<uint8_t> frame(2 + body);
  frame[0] = static_cast<uint8_t>(body);
  frame[1] = static_cast<uint8_t>(body >> 8);
  frame[2] = flags;
  frame[3] = static_cast<uint8_t>(id);
  frame[4] = static_cast<uint8_t>(id >> 8);
  std::memcpy(frame.data() + 5, &destination.address, 4);
  Write16(frame.data() + 9, destination.port);
  if (length) std::memcpy(frame.data() + 11, data, length);
  return frame;
}

bool ParseUdpgwReply(const uint8_t* body, size_t length, UdpgwReply* reply) {
  if (length < 3 + 4 + 2) return false;
  reply->flags = body[0];
  // The offsets below assume a 4-byte address, so an IPv6 reply is refused before they are used.
  if (reply->flags & kUdpgwFlagIpv6) return false;
  reply->id = static_cast<uint16_t>(body[1] | (body[2] << 8));
  std::memcpy(&reply->source.address, body + 3, 4);
  reply->source.port = Read16(body + 7);
  reply->data = body + 9;
  // A body of exactly 9 bytes is valid and yields an empty datagram.
  reply->length = length - 9;
  return true;
}

}  // namespace netd
