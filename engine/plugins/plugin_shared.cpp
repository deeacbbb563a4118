#include "plugins/plugin_shared.h"

#include <sodium.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>

#include "crypto/random_bytes.h"

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/aes.h>
#include <cryptopp/md5.h>
#include <cryptopp/sha.h>

namespace {

std::atomic<PluginRandomSource> randomSource{nullptr};
std::atomic<PluginClock> clockSource{nullptr};

void DrawRaw(uint8_t* buffer, size_t length) {
  if (PluginRandomSource source = randomSource.load()) {
    source(buffer, length);
    return;
  }
  crypto_support::RandomFill(buffer, length);
}

// The xorshift128+ state starts at s0 = 0x10000000, s1 = 0xFFFFFFFF when the library is
// loaded, as in the client's earlier versions. A mutex keeps concurrent connections from
// a data race without changing the sequence any single caller sees.
constexpr uint64_t kXorShiftSeed0 = 0x10000000ULL;
constexpr uint64_t kXorShiftSeed1 = 0xFFFFFFFFULL;
std::mutex xorShiftLock;
uint64_t xorShiftState[2] = {kXorShiftSeed0, kXorShiftSeed1};

}  // namespace

void SetPluginRandomSource(PluginRandomSource source) { randomSource.store(source); }

void RandomBytes(int length, uint8_t* buffer) {
  if (length <= 0 || !buffer) return;
  DrawRaw(buffer, static_cast<size_t>(length));
  // Keep the range 0-254 of the client's earlier versions, so padding looks the same on
  // the wire: a 255 is drawn again (bounded for odd test sources).
  for (int i = 0; i < length; ++i) {
    for (int tries = 0; buffer[i] == 255 && tries < 64; ++tries) DrawRaw(&buffer[i], 1);
    if (buffer[i] == 255) buffer[i] = 254;
  }
}

uint32_t RandomBelow(uint32_t n) {
  if (n == 0) return 0;
  if (randomSource.load() == nullptr) return crypto_support::RandomUniform(n);
  uint8_t raw[4];
  DrawRaw(raw, sizeof raw);
  uint32_t value = raw[0] | (raw[1] << 8) | (raw[2] << 16) | (static_cast<uint32_t>(raw[3]) << 24);
  return value % n;
}

void SetPluginClock(PluginClock clock) { clockSource.store(clock); }

uint32_t PluginTimeNow() {
  if (PluginClock clock = clockSource.load()) return clock();
  return static_cast<uint32_t>(std::time(nullptr));
}

int HeadSize(const uint8_t* header, int length) {
  constexpr int kUnknown = 30;
  if (!header || length < 2) return kUnknown;
  switch (header[0] & 0x07) {
    case 1:
      return 7;
    case 4:
      return 19;
    case 2:
    case 3:
      return header[1] + 4;
    default:
      return kUnknown;
  }
}

uint64_t XorShift128Plus() {
  std::lock_guard<std::mutex> hold(xorShiftLock);
  uint64_t x = xorShiftState[0];
  uint64_t y = xorShiftState[1];
  xorShiftState[0] = y;
  x ^= x << 23;
  xorShiftState[1] = x ^ y ^ (x >> 17) ^ (y >> 26);
  return xorShiftState[1] + y;
}

void ResetXorShift128PlusForTest() {
  std::lock_guard<std::mutex> hold(xorShiftLock);
  xorShiftState[0] = kXorShiftSeed0;
  xorShiftState[1] = kXorShiftSeed1;
}

// zlib's crc32 and adler32 are the standard ones (reflected 0xEDB88320 with complemented
// start and end; modulus 65521), and its table is static, so no table build is needed.
uint32_t Crc32(const uint8_t* data, size_t length) { return static_cast<uint32_t>(crc32_z(0L, data, length)); }

uint32_t Adler32(const uint8_t* data, size_t length) { return static_cast<uint32_t>(adler32_z(1L, data, length)); }

namespace {
// HMAC (RFC 2104) over Crypto++'s hash functions: the inner and outer hash after the key
// block, copied for each message. The auth protocols key every packet's HMAC afresh (the
// key ends in the packet counter), and Crypto++'s keyed HMAC object costs more to set up
// than hashing a typical packet: computed here from the hash, an HMAC of a 1500-byte
// packet takes about 10 % less time with MD5 and half with SHA-1 (bench/cipher_throughput).
template <class Hash>
struct KeyedStates {
  static constexpr size_t kBlock = 64;  // MD5's and SHA-1's block
  static_assert(Hash::BLOCKSIZE == kBlock);
  Hash inner, outer;
  void SetKey(const uint8_t* key, size_t keyLength) {
    uint8_t block[kBlock] = {};
    if (keyLength > kBlock) {
      Hash().CalculateDigest(block, key, keyLength);
    } else if (keyLength > 0) {
      std::memcpy(block, key, keyLength);
    }
    uint8_t pad[kBlock];
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x36;
    inner.Restart();
    inner.Update(pad, kBlock);
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x5c;
    outer.Restart();
    outer.Update(pad, kBlock);
    sodium_memzero(block, sizeof block);
    sodium_memzero(pad, sizeof pad);
  }
  void Compute(const uint8_t* data, size_t length, uint8_t* out) const {
    Hash hash(inner);
    hash.Update(data, length);
    uint8_t digest[Hash::DIGESTSIZE];
    hash.Final(digest);
    Hash finish(outer);
    finish.Update(digest, sizeof digest);
    finish.Final(out);
  }
};

template <class Hash>
void OneHmac(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length, uint8_t* out) {
  KeyedStates<Hash> states;
  states.SetKey(key, keyLength);
  states.Compute(data, length, out);
}
}  // namespace

struct CHmac::Impl {
  Hash hash;
  KeyedStates<CryptoPP::Weak::MD5> md5;
  KeyedStates<CryptoPP::SHA1> sha1;
};

CHmac::CHmac(Hash hash) : impl_(std::make_unique<Impl>()) { impl_->hash = hash; }
CHmac::~CHmac() = default;

void CHmac::SetKey(const uint8_t* key, size_t length) {
  if (impl_->hash == Hash::kMd5) {
    impl_->md5.SetKey(key, length);
  } else {
    impl_->sha1.SetKey(key, length);
  }
}

void CHmac::Compute(const uint8_t* data, size_t length, uint8_t* out) {
  if (impl_->hash == Hash::kMd5) {
    impl_->md5.Compute(data, length, out);
  } else {
    impl_->sha1.Compute(data, length, out);
  }
}

void HmacMd5(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length, uint8_t out[16]) {
  OneHmac<CryptoPP::Weak::MD5>(key, keyLength, data, length, out);
}

void HmacSha1(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length, uint8_t out[20]) {
  OneHmac<CryptoPP::SHA1>(key, keyLength, data, length, out);
}

void Md5(const uint8_t* data, size_t length, uint8_t out[16]) {
  CryptoPP::Weak::MD5().CalculateDigest(out, data, length);
}

void Sha1(const uint8_t* data, size_t length, uint8_t out[20]) { CryptoPP::SHA1().CalculateDigest(out, data, length); }

std::string Base64Encode(const uint8_t* data, size_t length) {
  std::string text(sodium_base64_encoded_len(length, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), data, length, sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminator counted by sodium_base64_encoded_len
  return text;
}

void Aes128EncryptBlock(const uint8_t key[16], const uint8_t in[16], uint8_t out[16]) {
  CryptoPP::AES::Encryption aes(key, 16);
  aes.ProcessBlock(in, out);
}

void Aes128DecryptBlock(const uint8_t key[16], const uint8_t in[16], uint8_t out[16]) {
  CryptoPP::AES::Decryption aes(key, 16);
  aes.ProcessBlock(in, out);
}
