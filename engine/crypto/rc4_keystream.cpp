#include "crypto/rc4_keystream.h"

#include <cstring>
#include <utility>

#include <sodium.h>

CRc4Keystream::~CRc4Keystream() { sodium_memzero(state_, sizeof state_); }

void CRc4Keystream::SetKey(const uint8_t* key, size_t length) {
  for (uint32_t i = 0; i < 256; ++i) state_[i] = i;
  uint32_t j = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    j = (j + state_[i] + key[i % length]) & 0xff;
    std::swap(state_[i], state_[j]);
  }
  x_ = 0;
  y_ = 0;
}

void CRc4Keystream::Process(const uint8_t* in, size_t length, uint8_t* out) {
  uint32_t x = x_, y = y_;
  uint32_t* s = state_;
  auto next = [&]() -> uint8_t {
    x = (x + 1) & 0xff;
    const uint32_t tx = s[x];
    y = (y + tx) & 0xff;
    const uint32_t ty = s[y];
    s[x] = ty;
    s[y] = tx;
    return static_cast<uint8_t>(s[(tx + ty) & 0xff]);
  };
  // Eight bytes are loaded before any of them is stored: in place (the relay decrypts in
  // its buffer), a byte load just behind the byte stored before it stalls on the
  // processor's store-to-load check, which made in-place calls about 35 % slower.
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint8_t block[8];
    std::memcpy(block, in + i, 8);
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) block[k] ^= next();
    std::memcpy(out + i, block, 8);
  }
  for (; i < length; ++i) out[i] = in[i] ^ next();
  x_ = x;
  y_ = y;
}
