#pragma once
// What a relay to the server needs of its cipher and plug-ins, in one place for the TCP
// relay, UDP ASSOCIATE and the UDP gateway: the server description the plug-ins expect
// before the first byte, and the Shadowsocks UDP packet in both directions.

#include <cstdint>

#include "core/node_info.h"
#include "crypto/cryptor.h"
#include "plugins/obfs.h"

// Hands the server description to the obfuscator (without overhead) and then to the
// protocol (with both plug-ins' overhead). Either plug-in may be missing. `bufferSize` is
// the largest input the relay hands the protocol at once.
void DescribeServerToPlugins(const NodeSettings& node, const CCryptor& cipher, CObfs* obfs, CObfs* protocol,
                             uint32_t bufferSize);

// One datagram to the server: the protocol's UDP step, then encryption under a fresh IV,
// written to `packet` (room for `capacity` bytes; the packet is the prepared datagram
// plus at most kMaxIVLength bytes). `*plain` is an engine buffer holding `length` bytes
// (the protocol may replace it; the caller keeps and finally releases what it points to).
// False when the protocol failed or the packet would not fit.
bool EncodeUdpPacket(CCryptor& cipher, CObfs& protocol, uint8_t** plain, int length, uint8_t* packet, int capacity,
                     int* packetLength);

// One packet from the server: decryption under the packet's own IV, then the protocol's
// UDP check. `*plain` is an engine buffer of at least `length` bytes; on kData it holds
// `*plainLength` bytes of the datagram (the protocol may replace it; the caller releases
// what it points to). kFail for a packet no longer than its IV or one the protocol rejects.
Received DecodeUdpPacket(CCryptor& cipher, CObfs& protocol, const uint8_t* packet, int length, uint8_t** plain,
                         int* plainLength);
