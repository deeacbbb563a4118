#include "crypto/rc4_keystream.h"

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
