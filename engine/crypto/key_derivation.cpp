// DeriveKey: OpenSSL's EVP_BytesToKey with MD5, one iteration, no salt, carried to 32 bytes,
// with a process-wide cache per "method:password".
#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "crypto/crypto_support.h"
#include "crypto/cryptor.h"

namespace {

using KeyBytes = std::array<uint8_t, kMaxKeyLength>;

struct KeyCache {
  std::mutex lock;
  std::unordered_map<std::string, KeyBytes> entries;
};

KeyCache& TheKeyCache() {
  static KeyCache* cache = new KeyCache;  // never destroyed: cipher objects may outlive statics
  return *cache;
}

}  // namespace

void DeriveKey(const std::string& method, const std::string& password, uint8_t key[kMaxKeyLength]) {
  std::string cacheKey;
  cacheKey.reserve(method.size() + 1 + password.size());
  cacheKey.append(method).append(1, ':').append(password);

  KeyCache& cache = TheKeyCache();
  {
    std::lock_guard<std::mutex> guard(cache.lock);
    auto found = cache.entries.find(cacheKey);
    if (found != cache.entries.end()) {
      std::memcpy(key, found->second.data(), kMaxKeyLength);
      return;
    }
  }

  // MD5 runs outside the lock; a racing thread computes the same bytes.
  KeyBytes derived;
  const auto* secret = reinterpret_cast<const uint8_t*>(password.data());
  crypto_support::Md5Concat(secret, password.size(), nullptr, 0, derived.data());
  crypto_support::Md5Concat(derived.data(), 16, secret, password.size(), derived.data() + 16);

  {
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.entries.try_emplace(std::move(cacheKey), derived);  // the first insertion wins
  }
  std::memcpy(key, derived.data(), kMaxKeyLength);
}
