// RC4, RC4-MD5 and RC4-MD5-6. RC4 is weak; it is here because servers offer it.
#include <cstring>

#include <sodium.h>

#include "crypto/crypto_support.h"
#include "crypto/rc4_keystream.h"
#include "crypto/stream_cryptors.h"

namespace {
constexpr size_t kRc4KeyBytes = 16;
}  // namespace

// Each direction has its own permutation and position, so encrypting never advances the decryption
// keystream.
struct CRC4Cryptor::Engines {
  CRc4Keystream encryption;
  CRc4Keystream decryption;
};

CRC4Cryptor::CRC4Cryptor(const std::string& method, const std::string& password, int ivLength)
    : CStreamCryptor(method, password, static_cast<int>(kRc4KeyBytes), ivLength),
      md5_(ivLength > 0),
      engines_(std::make_unique<Engines>()) {
  // Plain "rc4" decrypts with this copy as it stands. baseKey_ keeps the derived key because
  // DeriveSessionKey overwrites key_; without it, keying again after ResetIV would hash the last
  // session key instead.
  std::memcpy(decryptionKey_, key_, sizeof decryptionKey_);
  std::memcpy(baseKey_, key_, sizeof baseKey_);
}

CRC4Cryptor::~CRC4Cryptor() {
  // The base destructor wipes key_, and the keystreams wipe their own state.
  sodium_memzero(decryptionKey_, sizeof decryptionKey_);
  sodium_memzero(baseKey_, sizeof baseKey_);
}

void CRC4Cryptor::DeriveSessionKey(bool isEncryption) {
  if (!md5_) return;
  const uint8_t* iv = isEncryption ? encryptionIV_ : decryptionIV_;
  uint8_t* target = isEncryption ? key_ : decryptionKey_;
  // For "rc4-md5-6" this hashes 16 + 6 = 22 bytes. The 16-byte digest fills the part of the target
  // that SetKey reads.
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
