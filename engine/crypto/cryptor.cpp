// The common part of every cipher object: construction, IV framing helpers, IVs and the
// password digest.
#include "crypto/cryptor.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <sodium.h>

#include "crypto/crypto_support.h"
#include "crypto/random_bytes.h"

namespace {
std::atomic<uint32_t> instanceCounter{0};
}  // namespace

CCryptor::CCryptor(const std::string& method, const std::string& password, int keyLength, int ivLength)
    : method_(method),
      password_(password),
      keyLength_(keyLength),
      ivLength_(ivLength),
      instanceNumber_(instanceCounter.fetch_add(1, std::memory_order_relaxed) + 1) {
  // FillRandom is virtual, but a constructor calls this class's version: every class draws
  // its first IV the same way.
  FillRandom(encryptionIV_, ivLength_);
  DeriveKey(method_, password_, key_);
}

CCryptor::~CCryptor() {
  sodium_memzero(key_, sizeof key_);
  sodium_memzero(encryptionIV_, sizeof encryptionIV_);
  sodium_memzero(decryptionIV_, sizeof decryptionIV_);
}

void CCryptor::ResetIV() {
  ivSent_ = false;
  ivReceived_ = false;
  ivBytesReceived_ = 0;
  FillRandom(encryptionIV_, ivLength_);
}

// IVs come from the CSPRNG of random_bytes.h. Every byte value may occur; no server checks
// the IV's bytes.
void CCryptor::FillRandom(uint8_t* buffer, int length) {
  if (length <= 0) return;
  crypto_support::RandomFill(buffer, static_cast<size_t>(length));
}

void CCryptor::PasswordDigest(uint8_t out[16]) const {
  crypto_support::Md5Concat(reinterpret_cast<const uint8_t*>(password_.data()), password_.size(), nullptr, 0, out);
}

int CCryptor::WriteIVPrefix(uint8_t* out) {
  if (ivSent_) return 0;
  ivSent_ = true;
  if (ivLength_ > 0) std::memcpy(out, encryptionIV_, static_cast<size_t>(ivLength_));
  return ivLength_;
}

int CCryptor::TakeIV(const uint8_t* in, int inLen) {
  if (ivReceived_) return 0;
  int taken = std::clamp(ivLength_ - ivBytesReceived_, 0, std::max(inLen, 0));
  if (taken > 0) std::memcpy(decryptionIV_ + ivBytesReceived_, in, static_cast<size_t>(taken));
  ivBytesReceived_ += taken;
  if (ivBytesReceived_ == ivLength_) ivReceived_ = true;
  return taken;
}
