#pragma once
// The RC4 keystream, for the rc4 methods and for auth_chain_a's payload encryption. RC4 is
// weak; it is here because servers offer it.
//
// Written here rather than taken from Crypto++ (Weak::ARC4) or OpenSSL: both keep the
// permutation in bytes and run at about 360 and 440 MB/s on the reference machine, while
// a permutation of 32-bit words avoids partial-register and byte store-forwarding stalls
// in the one serial loop RC4 allows and runs about 1.5 times as fast. (Gathering eight
// keystream bytes into one word before the XOR, or loading the next state word ahead of
// the swap, measured slower.) The tests hold it to RFC 6229 and to Crypto++'s ARC4 over
// long streams.

#include <cstddef>
#include <cstdint>

class CRc4Keystream {
 public:
  CRc4Keystream() = default;
  ~CRc4Keystream();
  CRc4Keystream(const CRc4Keystream&) = delete;
  CRc4Keystream& operator=(const CRc4Keystream&) = delete;
  // Moving takes the state over and wipes the source: a keystream is never left twice.
  CRc4Keystream(CRc4Keystream&& other) noexcept;
  CRc4Keystream& operator=(CRc4Keystream&& other) noexcept;

  // Keys with `length` (> 0) bytes.
  void SetKey(const uint8_t* key, size_t length);
  // out = in XOR keystream; in and out may be the same buffer.
  void Process(const uint8_t* in, size_t length, uint8_t* out);
  // Wipes the state; SetKey makes the object usable again.
  void Clear();
  // Keyed and neither cleared nor moved from since.
  bool Keyed() const { return keyed_; }

 private:
  uint32_t state_[256] = {};
  uint32_t x_ = 0;
  uint32_t y_ = 0;
  bool keyed_ = false;
};
