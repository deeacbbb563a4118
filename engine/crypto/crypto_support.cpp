/*
 * Computes the MD5 of two joined parts and runs libsodium's one-time start-up.
 */
#include "crypto/crypto_support.h"

#include <mutex>

#include <sodium.h>

// Must come before md5.h, which declares CryptoPP::Weak only when this is set.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

namespace crypto_support {

void Md5Concat(const uint8_t* first, size_t firstLength, const uint8_t* second, size_t secondLength, uint8_t out[16]) {
  CryptoPP::Weak::MD5 md5;
  // An empty part is skipped, so its pointer may be null.
  if (firstLength) md5.Update(first, firstLength);
  if (secondLength) md5.Update(second, secondLength);
  md5.Final(out);
}

bool EnsureSodium() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = sodium_init() >= 0; });
  return ready;
}

}  // namespace crypto_support
