#pragma once
// "auth_chain_a": every packet is chained to the previous one in its direction.
// Its HMAC-MD5 becomes the hash that masks the next packet's length and seeds the
// xorshift128+ generator deciding the next padding length and payload position; the
// payload is RC4-encrypted under a key derived from the user key and the first HMAC. The
// server's first packet carries its TCP MSS, which sets this plug-in's packet unit.

#include "plugins/plugin_shared.h"
#include "plugins/protocol_auth.h"

// The per-connection xorshift128+ of auth_chain_a (same step as XorShift128Plus).
struct ChainGenerator {
  uint64_t s0 = 0, s1 = 0;
  uint64_t Next();
  // State = the hash as two little-endian words with bytes 0-1 replaced by `length`
  // (low byte first), then 4 draws discarded.
  void SeedWithLength(const uint8_t hash[16], int length);
  // State = the hash as two little-endian words, unchanged.
  void Seed(const uint8_t hash[16]);
  // Padding length of a TCP packet with `length` payload bytes after `hash`.
  int PaddingLength(int length, const uint8_t hash[16]);
  // Position of the payload inside `padding` random bytes (draws one value).
  int PayloadPosition(int padding);
  // Padding length of a UDP datagram whose hash is `hash`.
  int UdpPaddingLength(const uint8_t hash[16]);
};

class CProtocolAuthChainA : public CProtocolAuth {
 public:
  CProtocolAuthChainA(const std::string& name, const std::string& parameter);
  void Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength) override;
  bool ClientPreEncrypt(uint8_t** buffer, int length, int* outLength) override;
  bool ClientUdpPreEncrypt(uint8_t** buffer, int length, int* outLength) override;
  Received ClientUdpPostDecrypt(uint8_t** buffer, int length, int* outLength) override;

  static constexpr int kMaxFirstPayload = 1200;
  static constexpr int kMaxServerPacketBody = 4096;  // R + L of a server packet stays below

  // For tests.
  const uint8_t* LastClientHash() const { return lastClientHash_; }
  const uint8_t* LastServerHash() const { return lastServerHash_; }
  const uint8_t* UserKey() const { return userKey_; }
  int UserKeyLength() const { return userKeyLength_; }
  const uint8_t* UserId() const { return userId_; }
  uint32_t SendCounter() const { return sendCounter_; }
  uint32_t ReceiveCounter() const { return receiveCounter_; }

 private:
  PacketRead ReadPacket(const uint8_t* packet, size_t available, uint8_t* out) override;
  void PrepareUserKey();
  void KeyRc4Streams(const uint8_t hash[16]);
  void CounterHash(uint32_t counter, const uint8_t* data, size_t length, uint8_t out[16]) const;
  int BuildFirstPacket(const uint8_t* payload, int length, uint8_t* out);
  int BuildDataPacket(const uint8_t* payload, int length, uint8_t* out);
  void ResetChainState();

  uint8_t lastClientHash_[16] = {};
  uint8_t lastServerHash_[16] = {};
  uint8_t userKey_[32] = {};
  int userKeyLength_ = 0;
  uint8_t userId_[4] = {};
  uint8_t maskedUserId_[4] = {};
  uint32_t sendCounter_ = 1;
  uint32_t receiveCounter_ = 1;
  ChainGenerator clientGenerator_;
  ChainGenerator serverGenerator_;
  Rc4Stream clientRc4_;
  Rc4Stream serverRc4_;
  uint8_t rc4Key_[32] = {};
};
