#pragma once
// Frames of the UDP gateway for TUN/TAP forwarders (the udpgw framing): datagrams that a
// local forwarder sends inside one TCP connection, and the reply frames sent back to it.
// Frame: length (2, little-endian, bytes after this field), flags (1), connection id (2,
// little-endian), address (4 or 16, network order), port (2, big-endian), data.
// Pure functions over bytes, so that they can be fuzzed and tested without sockets.

#include <cstdint>

constexpr uint8_t kGatewayFlagKeepAlive = 0x01;
constexpr uint8_t kGatewayFlagRebind = 0x02;
constexpr uint8_t kGatewayFlagIpv6 = 0x08;

constexpr int kGatewayLengthField = 2;
// flags (1) + connection id (2)
constexpr int kGatewayFrameHead = 3;
constexpr int kGatewayIpv4Endpoint = 4 + 2;
constexpr int kGatewayIpv6Endpoint = 16 + 2;
// The largest frame body the 16-bit length field can announce.
constexpr int kGatewayMaxBody = 0xFFFF;

// Shadowsocks address types on the wire towards the server.
constexpr uint8_t kGatewayWireIpv4 = 1;
constexpr uint8_t kGatewayWireIpv6 = 4;

// A destination as the gateway keeps it: address type 1 (IPv4) or 2 (IPv6), the address
// (4 or 16 bytes, network order, the rest zero) and the port (network order).
struct GatewayDestination {
  uint8_t addressType = 0;
  uint8_t address[16] = {};
  uint16_t port = 0;
  bool operator==(const GatewayDestination& other) const;
  int AddressLength() const { return addressType == 2 ? 16 : 4; }
};

struct GatewayFrame {
  uint8_t flags = 0;
  uint16_t connectionId = 0;
  GatewayDestination destination;
  const uint8_t* data = nullptr;  // points into the parsed body
  int dataLength = 0;
};

// Parses a frame body (the bytes after the length field). False when the frame is not
// valid: shorter than flags and connection id, or too short for its address and port.
bool ParseGatewayFrame(const uint8_t* body, int length, GatewayFrame* frame);

// Writes the Shadowsocks UDP payload of a parsed frame body (ATYP 1 or 4, address, port,
// data) to `out`, which holds at least `length` - 2 bytes. Returns its length.
int BuildShadowsocksPayload(const uint8_t* body, int length, const GatewayFrame& frame, uint8_t* out);

// Turns a decoded server reply (ATYP, address, port, data) into a reply frame for
// `connectionId` in `out`, which holds at least decodedLength + 4 bytes. Returns the frame
// length (length field included), or 0 when the reply is not sent: its address type is
// neither IPv4 (1) nor IPv6 (4), it is too short for its address and port, or too long
// for the length field.
int BuildReplyFrame(const uint8_t* decoded, int decodedLength, uint16_t connectionId, uint8_t* out);
