#pragma once
// Small routines shared by the plug-ins: random numbers, the process-wide xorshift128+,
// checksums, hashes, Base64, the address-header size and the clock.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "crypto/rc4_keystream.h"

// Random bytes and numbers from libsodium's CSPRNG (the wire format does not depend on
// them). Tests may install a deterministic source through SetPluginRandomSource.
// RandomBytes keeps the value range 0-254 of the client's earlier versions, so padding
// looks the same on the wire (a drawn 255 is drawn again).
void RandomBytes(int length, uint8_t* buffer);
uint32_t RandomBelow(uint32_t n);  // 0 for n == 0
using PluginRandomSource = void (*)(uint8_t* buffer, size_t length);
void SetPluginRandomSource(PluginRandomSource source);  // nullptr restores the CSPRNG

// Seconds since 1970 as the plug-ins write them into their packets. Tests may install
// a fixed clock through SetPluginClock.
uint32_t PluginTimeNow();
using PluginClock = uint32_t (*)();
void SetPluginClock(PluginClock clock);  // nullptr restores the system clock

// Length of the target-address header at the start of the first packet (30 if unknown).
int HeadSize(const uint8_t* header, int length);

// xorshift128+ over the one process-wide state; never reseeded.
uint64_t XorShift128Plus();
// Test seam: puts the process-wide state back to its load-time value.
void ResetXorShift128PlusForTest();

uint32_t Crc32(const uint8_t* data, size_t length);
uint32_t Adler32(const uint8_t* data, size_t length);
void HmacMd5(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length, uint8_t out[16]);
void HmacSha1(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length, uint8_t out[20]);
// HMAC-MD5 or HMAC-SHA1 keyed once for several messages: the auth protocols check a
// packet's head and then the whole packet under the same key, so the key's two blocks are
// hashed once per packet instead of once per message.
class CHmac {
 public:
  enum class Hash { kMd5, kSha1 };
  explicit CHmac(Hash hash);
  ~CHmac();
  CHmac(const CHmac&) = delete;
  CHmac& operator=(const CHmac&) = delete;
  void SetKey(const uint8_t* key, size_t length);
  // out receives 16 (MD5) or 20 (SHA-1) bytes.
  void Compute(const uint8_t* data, size_t length, uint8_t* out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

void Md5(const uint8_t* data, size_t length, uint8_t out[16]);
void Sha1(const uint8_t* data, size_t length, uint8_t out[20]);

// Standard Base64 alphabet with "=" padding, no line breaks.
std::string Base64Encode(const uint8_t* data, size_t length);
// One AES-128 block encrypted in CBC mode with an all-zero IV (that is, one ECB block).
void Aes128EncryptBlock(const uint8_t key[16], const uint8_t in[16], uint8_t out[16]);
void Aes128DecryptBlock(const uint8_t key[16], const uint8_t in[16], uint8_t out[16]);

// Plain RC4 keyed with the given bytes (no IV), one direction of auth_chain_a: the
// engine's RC4, which does nothing until keyed.
class Rc4Stream {
 public:
  void SetKey(const uint8_t* key, size_t length) { cipher_.SetKey(key, length); }
  void Clear() { cipher_.Clear(); }
  // Transforms in place; does nothing while unkeyed.
  void Process(uint8_t* data, size_t length) {
    if (cipher_.Keyed() && length > 0) cipher_.Process(data, length, data);
  }

 private:
  CRc4Keystream cipher_;
};
