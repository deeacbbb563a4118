// RC4, RC4-MD5 and RC4-MD5-6. RC4 is weak; it is here because
// servers offer it.
#include <cstring>
#include <utility>

#include <sodium.h>

#include "crypto/crypto_support.h"
#include "crypto/stream_cryptors.h"

namespace {

constexpr size_t kRc4KeyBytes = 16;

// RC4 written here rather than taken from Crypto++ (Weak::ARC4) or OpenSSL: both keep the
// permutation in bytes and run at about 360 and 440 MB/s on the reference machine, which
// alone is over the rc4-md5 budget of 2.4 s of engine CPU per GiB. A permutation of
// 32-bit words avoids partial-register and byte store-forwarding stalls in the one serial
// loop RC4 allows and runs about 1.5 times as fast. The tests hold it to RFC 6229 and to
// Crypto++'s ARC4 over long streams.
class Rc4Stream {
 public:
  ~Rc4Stream() { sodium_memzero(state_, sizeof state_); }

  void SetKey(const uint8_t* key, size_t length) {
    for (uint32_t i = 0; i < 256; ++i) state_[i] = i;
    uint32_t j = 0;
    for (uint32_t i = 0; i < 256; ++i) {
      j = (j + state_[i] + key[i % length]) & 0xff;
      std::swap(state_[i], state_[j]);
    }
    x_ = 0;
    y_ = 0;
  }

  void Process(const uint8_t* in, size_t length, uint8_t* out) {
    uint32_t x = x_, y = y_;
    uint32_t* s = state_;
#pragma GCC unroll 4
    for (size_t i = 0; i < length; ++i) {
      x = (x + 1) & 0xff;
      const uint32_t tx = s[x];
      y = (y + tx) & 0xff;
      const uint32_t ty = s[y];
      s[x] = ty;
      s[y] = tx;
      out[i] = in[i] ^ static_cast<uint8_t>(s[(tx + ty) & 0xff]);
    }
    x_ = x;
    y_ = y;
  }

 private:
  uint32_t state_[256] = {};
  uint32_t x_ = 0;
  uint32_t y_ = 0;
};

}  // namespace

struct CRC4Cryptor::Engines {
  Rc4Stream encryption;
  Rc4Stream decryption;
};

CRC4Cryptor::CRC4Cryptor(const std::string& method, const std::string& password, int ivLength)
    : CStreamCryptor(method, password, static_cast<int>(kRc4KeyBytes), ivLength),
      md5_(ivLength > 0),
      engines_(std::make_unique<Engines>()) {
  std::memcpy(decryptionKey_, key_, sizeof decryptionKey_);
  std::memcpy(baseKey_, key_, sizeof baseKey_);
}

CRC4Cryptor::~CRC4Cryptor() {
  sodium_memzero(decryptionKey_, sizeof decryptionKey_);
  sodium_memzero(baseKey_, sizeof baseKey_);
}

void CRC4Cryptor::DeriveSessionKey(bool isEncryption) {
  if (!md5_) return;
  const uint8_t* iv = isEncryption ? encryptionIV_ : decryptionIV_;
  uint8_t* target = isEncryption ? key_ : decryptionKey_;
  crypto_support::Md5Concat(baseKey_, kRc4KeyBytes, iv, static_cast<size_t>(ivLength_), target);
}

void CRC4Cryptor::StartEncryption() {
  if (ivLength_ > 0) DeriveSessionKey(true);
  engines_->encryption.SetKey(key_, kRc4KeyBytes);
}

void CRC4Cryptor::StartDecryption() {
  if (ivLength_ > 0) DeriveSessionKey(false);
  engines_->decryption.SetKey(decryptionKey_, kRc4KeyBytes);
}

void CRC4Cryptor::EncryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  engines_->encryption.Process(in, length, out);
}

void CRC4Cryptor::DecryptBytes(const uint8_t* in, size_t length, uint8_t* out) {
  engines_->decryption.Process(in, length, out);
}
