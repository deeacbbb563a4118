#include "crypto/random_bytes.h"

#include <algorithm>
#include <cstring>

#include <sodium.h>

#include "crypto/crypto_support.h"

namespace crypto_support {
namespace {

// Small, so that a connection thread keeps little memory for it.
constexpr size_t kPoolBytes = 1024;

struct RandomPool {
  uint8_t bytes[kPoolBytes];
  size_t left = 0;  // unused bytes at the end of `bytes`

  ~RandomPool() { sodium_memzero(bytes, sizeof bytes); }
  void Refill() {
    EnsureSodium();
    uint8_t seed[randombytes_SEEDBYTES];
    randombytes_buf(seed, sizeof seed);
    randombytes_buf_deterministic(bytes, sizeof bytes, seed);
    sodium_memzero(seed, sizeof seed);
    left = sizeof bytes;
  }
};

thread_local RandomPool pool;

}  // namespace

void RandomFill(uint8_t* buffer, size_t length) {
  while (length > 0) {
    if (pool.left == 0) pool.Refill();
    const size_t now = std::min(length, pool.left);
    uint8_t* from = pool.bytes + (kPoolBytes - pool.left);
    std::memcpy(buffer, from, now);
    sodium_memzero(from, now);  // handed out once
    pool.left -= now;
    buffer += now;
    length -= now;
  }
}

uint32_t RandomUniform(uint32_t n) {
  if (n < 2) return 0;
  // Values below `floor` would make the low residues more likely: drawn again.
  const uint32_t floor = (0u - n) % n;
  for (;;) {
    uint32_t value = 0;
    RandomFill(reinterpret_cast<uint8_t*>(&value), sizeof value);
    if (value >= floor) return value % n;
  }
}

}  // namespace crypto_support
