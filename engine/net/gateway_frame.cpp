/*
 * Translates between the forwarder's frames and the Shadowsocks UDP payload. ParseGatewayFrame
 * validates a body and fills a GatewayFrame that points into it, BuildShadowsocksPayload takes
 * that same body for the outgoing payload, and BuildReplyFrame goes the other way. Addresses and
 * ports are copied in network order throughout; the length and connection id are little-endian.
 */
#include "net/gateway_frame.h"

#include <cstring>

bool GatewayDestination::operator==(const GatewayDestination& other) const {
  return addressType == other.addressType && port == other.port &&
         std::memcmp(address, other.address, sizeof(address)) == 0;
}

bool ParseGatewayFrame(const uint8_t* body, int length, GatewayFrame* frame) {
  if (length < kGatewayFrameHead) return false;
  const uint8_t flags = body[0];
  const bool ipv6 = (flags & kGatewayFlagIpv6) != 0;
  const int endpoint = ipv6 ? kGatewayIpv6Endpoint : kGatewayIpv4Endpoint;
  if (length - kGatewayFrameHead < endpoint) return false;

  frame->flags = flags;
  frame->connectionId = static_cast<uint16_t>(body[1] | (body[2] << 8));
  // Clearing first leaves the 12 bytes after an IPv4 address zero, which operator== needs because
  // it compares all 16.
  frame->destination = GatewayDestination{};
  frame->destination.addressType = ipv6 ? 2 : 1;
  const int addressLength = endpoint - 2;
  std::memcpy(frame->destination.address, body + kGatewayFrameHead, addressLength);
  std::memcpy(&frame->destination.port, body + kGatewayFrameHead + addressLength, 2);
  frame->data = body + kGatewayFrameHead + endpoint;
  // A 14-byte IPv4 body has 14 - 3 - 6 = 5 data bytes, starting at offset 9; a datagram without
  // data gives 0 and is still valid.
  frame->dataLength = length - kGatewayFrameHead - endpoint;
  return true;
}

// Relies on a body that ParseGatewayFrame accepted, so one of at least 9 bytes.
int BuildShadowsocksPayload(const uint8_t* body, int length, const GatewayFrame& frame, uint8_t* out) {
  // The frame without length, flags and the first byte of the connection id, with the
  // address type written over the id's second byte: ATYP, address, port, data.
  out[0] = (frame.flags & kGatewayFlagIpv6) ? kGatewayWireIpv6 : kGatewayWireIpv4;
  std::memcpy(out + 1, body + kGatewayFrameHead, length - kGatewayFrameHead);
  return length - kGatewayFrameHead + 1;
}

int BuildReplyFrame(const uint8_t* decoded, int decodedLength, uint16_t connectionId, uint8_t* out) {
  if (decodedLength < 1) return 0;
  const uint8_t addressType = decoded[0];
  int addressLength = 0;
  if (addressType == kGatewayWireIpv4)
    addressLength = 4;
  else if (addressType == kGatewayWireIpv6)
    addressLength = 16;
  else
    return 0;  // a host name cannot be written into the frame's address field
  if (decodedLength < 1 + addressLength + 2) return 0;
  // Dropping the address type and adding 5 header bytes makes the frame 4 longer: a 12-byte IPv4
  // reply with 5 data bytes becomes 16, announced as 14.
  const int total = decodedLength + 4;
  if (total - kGatewayLengthField > kGatewayMaxBody) return 0;

  const int bodyLength = total - kGatewayLengthField;
  out[0] = static_cast<uint8_t>(bodyLength & 0xFF);
  out[1] = static_cast<uint8_t>(bodyLength >> 8);
  out[2] = addressType == kGatewayWireIpv6 ? kGatewayFlagIpv6 : 0x00;
  out[3] = static_cast<uint8_t>(connectionId & 0xFF);
  out[4] = static_cast<uint8_t>(connectionId >> 8);
  std::memmove(out + 5, decoded + 1, decodedLength - 1);
  return total;
}
