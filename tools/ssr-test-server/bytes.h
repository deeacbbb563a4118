/*
 * Provides appending, consuming and fixed-endian integer access on raw bytes, plus a queue for
 * stream input. The integer helpers work byte by byte, so they need no alignment and do not depend
 * on the host's byte order. They check no lengths; the caller must have verified the size first.
 */
#pragma once
// Byte-string helpers of the test server.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// data must not point into to itself, because the insertion may reallocate.
inline void Append(Bytes& to, const uint8_t* data, size_t length) { to.insert(to.end(), data, data + length); }
inline void Append(Bytes& to, const Bytes& data) { to.insert(to.end(), data.begin(), data.end()); }
inline void Consume(Bytes& from, size_t length) {
  from.erase(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(length));
}
inline uint16_t ReadBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint16_t ReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLE32(const uint8_t* p) {
  // The top byte is widened first, as shifting a value of 128 or more by 24 would overflow int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t ReadBE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
inline void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
std::string HexText(const uint8_t* data, size_t length);

// Received bytes waiting to be parsed: taking from the front is O(1) (the storage is
// compacted only once the consumed part dominates).
class ByteQueue {
 public:
  // May reallocate, so pointers taken from data() earlier are no longer valid.
  void Append(const uint8_t* data, size_t length) { bytes_.insert(bytes_.end(), data, data + length); }
  const uint8_t* data() const { return bytes_.data() + start_; }
  size_t size() const { return bytes_.size() - start_; }
  uint8_t operator[](size_t i) const { return bytes_[start_ + i]; }
  // length must not exceed size(); nothing checks it.
  void Consume(size_t length) {
    start_ += length;
    if (start_ == bytes_.size()) {
      bytes_.clear();
      // With start_ at 70000, 100000 stored bytes are compacted by moving 30000, while 200000 are
      // left alone. Fewer bytes move than were consumed, which keeps the average cost constant.
      start_ = 0;
    } else if (start_ > 65536 && start_ * 2 > bytes_.size()) {
      bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(start_));
      start_ = 0;
    }
  }

 private:
  Bytes bytes_;
  size_t start_ = 0;
};
inline void Append(ByteQueue& to, const uint8_t* data, size_t length) { to.Append(data, length); }
inline void Consume(ByteQueue& from, size_t length) { from.Consume(length); }
