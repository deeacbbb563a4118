#pragma once
// "auth_sha1_v4": length-prefixed packets with random padding and an Adler-32,
// opened by a first packet carrying time, client id and connection id under a truncated
// HMAC-SHA1 keyed with the cipher's IV and key. UDP passes through.

#include "plugins/protocol_auth.h"

class CProtocol_auth_sha1_v4 : public CProtocolAuth {
 public:
  CProtocol_auth_sha1_v4(const std::string& name, const std::string& parameter) : CProtocolAuth(name, parameter) {}
  bool ClientPreEncrypt(uint8_t** buffer, int length, int* outLength) override;

  static constexpr int kMaxPayloadPerPacket = 2000;
  static constexpr int kMaxPacketLength = 8191;
  static constexpr int kMinPacketLength = 7;

 private:
  PacketRead ReadPacket(const uint8_t* packet, size_t available, uint8_t* out) override;
  int BuildFirstPacket(const uint8_t* header, int headerLength, uint8_t* out);
  static int BuildDataPacket(const uint8_t* payload, int length, uint8_t* out);
};
