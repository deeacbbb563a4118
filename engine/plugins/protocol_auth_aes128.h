#pragma once
// "auth_aes128_md5" and "auth_aes128_sha1": a first packet with a user id and an
// AES-encrypted block of time, client id, connection id and lengths; data packets whose
// HMACs are keyed with the user key and a running packet counter; UDP datagrams carrying
// the user id and an HMAC. The parameter "id:key" selects a user; without it the user id
// is random and the user key is the cipher key.

#include "plugins/plugin_shared.h"
#include "plugins/protocol_auth.h"

class CProtocol_auth_aes128_md5 : public CProtocolAuth {
 public:
  CProtocol_auth_aes128_md5(const std::string& name, const std::string& parameter);
  void Reset(const uint8_t* iv, int ivLength, const uint8_t* key, int keyLength) override;
  bool ClientPreEncrypt(uint8_t** buffer, int length, int* outLength) override;
  bool ClientUdpPreEncrypt(uint8_t** buffer, int length, int* outLength) override;
  Received ClientUdpPostDecrypt(uint8_t** buffer, int length, int* outLength) override;

  static constexpr int kMaxFirstPayload = 1200;
  static constexpr int kMaxPayloadPerPacket = 2000;
  static constexpr int kMaxPacketLength = 8191;
  static constexpr int kMinPacketLength = 8;

  // For tests: the user key and id once prepared, and the counters.
  const uint8_t* UserKey() const { return userKey_; }
  int UserKeyLength() const { return userKeyLength_; }
  const uint8_t* UserId() const { return userId_; }
  uint32_t SendCounter() const { return sendCounter_; }
  uint32_t ReceiveCounter() const { return receiveCounter_; }

 private:
  PacketRead ReadPacket(const uint8_t* packet, size_t available, uint8_t* out) override;
  using HashFunction = void (*)(const uint8_t* data, size_t length, uint8_t* out);
  using KeyedHashFunction = void (*)(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length,
                                     uint8_t* out);

  void PrepareUserKey();
  void KeyedHash(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length, uint8_t out[20]) const;
  // Keys packetHmac_ with user key ‖ counter (4 bytes, little-endian), the key of a data
  // packet's two HMACs.
  void KeyForCounter(uint32_t counter);
  int BuildFirstPacket(const uint8_t* payload, int length, uint8_t* out);
  int BuildDataPacket(const uint8_t* payload, int length, int wholeInput, uint8_t* out);
  void ResetAes128State();

  uint8_t userKey_[32] = {};
  int userKeyLength_ = 0;
  uint8_t userId_[4] = {};
  HashFunction hash_ = nullptr;
  int hashLength_ = 16;
  KeyedHashFunction keyedHash_ = nullptr;
  uint32_t receiveCounter_ = 1;
  uint32_t sendCounter_ = 1;
  std::unique_ptr<CHmac> packetHmac_;
};
