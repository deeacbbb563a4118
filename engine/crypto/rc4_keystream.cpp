#include "crypto/rc4_keystream.h"

#include <cstring>
#include <utility>

#include <sodium.h>

CRc4Keystream::~CRc4Keystream() { Clear(); }

CRc4Keystream::CRc4Keystream(CRc4Keystream&& other) noexcept { *this = std::move(other); }

CRc4Keystream& CRc4Keystream::operator=(CRc4Keystream&& other) noexcept {
  if (this != &other) {
    std::memcpy(state_, other.state_, sizeof state_);
    x_ = other.x_;
    y_ = other.y_;
    keyed_ = other.keyed_;
    other.Clear();
  }
  return *this;
}

void CRc4Keystream::Clear() {
  sodium_memzero(state_, sizeof state_);
  x_ = 0;
  y_ = 0;
  keyed_ = false;
}

void CRc4Keystream::SetKey(const uint8_t* key, size_t length) {
  for (uint32_t i = 0; i < 256; ++i) state_[i] = i;
  uint32_t j = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    j = (j + state_[i] + key[i % length]) & 0xff;
    std::swap(state_[i], state_[j]);
  }
  x_ = 0;
  y_ = 0;
  keyed_ = true;
}

void CRc4Keystream::Process(const uint8_t* in, size_t length, uint8_t* out) {
  uint32_t x = x_, y = y_;
  uint32_t* s = state_;
  // Through a block on the stack: in place (the relay decrypts in its buffer), a byte load
  // just behind the byte stored before it stalls on the processor's store-to-load check,
  // which made in-place calls about 35 % slower; the copy out costs about 2 %.
  uint8_t block[256];
  while (length > 0) {
    const size_t n = length < sizeof block ? length : sizeof block;
#pragma GCC unroll 4
    for (size_t i = 0; i < n; ++i) {
      x = (x + 1) & 0xff;
      const uint32_t tx = s[x];
      y = (y + tx) & 0xff;
      const uint32_t ty = s[y];
      s[x] = ty;
      s[y] = tx;
      block[i] = in[i] ^ static_cast<uint8_t>(s[(tx + ty) & 0xff]);
    }
    std::memcpy(out, block, n);
    in += n;
    out += n;
    length -= n;
  }
  x_ = x;
  y_ = y;
}
