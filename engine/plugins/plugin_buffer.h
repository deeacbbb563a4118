#pragma once
// Engine-buffer handling shared by the plug-ins (buffer contract of obfs.h).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/engine_alloc.h"

// A new engine buffer of `size` bytes (at least 1).
inline uint8_t* NewPluginBuffer(size_t size) { return static_cast<uint8_t*>(EngineAlloc(size > 0 ? size : 1)); }

// Releases the caller's buffer and hands over `replacement` in its place.
inline void ReplacePluginBuffer(uint8_t** buffer, uint8_t* replacement) {
  EngineFree(*buffer);
  *buffer = replacement;
}

// An output buffer kept from one call to the next: the caller's buffer that an output
// replaces is kept for the next call's output instead of being released, so a busy
// stream allocates nothing per call. Only for outputs the plug-in writes in full: a kept
// buffer holds the bytes of earlier calls, not zeros.
class PluginSpareBuffer {
 public:
  PluginSpareBuffer() = default;
  PluginSpareBuffer(const PluginSpareBuffer&) = delete;
  PluginSpareBuffer& operator=(const PluginSpareBuffer&) = delete;
  ~PluginSpareBuffer() { EngineFree(spare_); }

  // A buffer of at least `size` bytes: the kept one when it is large enough, else a new
  // engine buffer. nullptr when memory ran out.
  uint8_t* Take(size_t size) {
    uint8_t* buffer = spare_;
    spare_ = nullptr;
    if (buffer && EngineBlockSize(buffer) >= size) return buffer;
    EngineFree(buffer);
    return NewPluginBuffer(size);
  }
  // Hands `output` to the caller in place of *buffer and keeps the caller's old buffer.
  void Replace(uint8_t** buffer, uint8_t* output) {
    EngineFree(spare_);
    spare_ = *buffer;
    *buffer = output;
  }

 private:
  uint8_t* spare_ = nullptr;
};

// Puts the bytes held back from an earlier call in front of the `length` bytes at *buffer,
// growing the caller's buffer when it has too little room (EngineRealloc), and empties
// `held`. False when memory ran out; the buffer then holds what it held.
inline bool PrependHeldBytes(uint8_t** buffer, size_t length, std::vector<uint8_t>& held) {
  if (held.empty()) return true;
  const size_t total = held.size() + length;
  if (EngineBlockSize(*buffer) < total) {
    auto* grown = static_cast<uint8_t*>(EngineRealloc(*buffer, total));
    if (!grown) return false;
    *buffer = grown;
  }
  std::memmove(*buffer + held.size(), *buffer, length);
  std::memcpy(*buffer, held.data(), held.size());
  held.clear();
  return true;
}

inline void PutBigEndian16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value);
}
inline void PutLittleEndian16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}
inline void PutLittleEndian32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline uint32_t GetBigEndian16(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 8) | p[1]; }
inline uint32_t GetLittleEndian16(const uint8_t* p) { return p[0] | (static_cast<uint32_t>(p[1]) << 8); }
inline uint32_t GetLittleEndian32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The padding-length marker of the auth protocols: one byte below 128, else 0xFF and the
// length big-endian in the next two bytes.
inline void PutPaddingMarker(uint8_t* p, uint32_t padding) {
  if (padding < 128) {
    p[0] = static_cast<uint8_t>(padding);
  } else {
    p[0] = 0xFF;
    PutBigEndian16(p + 1, padding);
  }
}
inline uint32_t GetPaddingMarker(const uint8_t* p) { return p[0] == 0xFF ? GetBigEndian16(p + 1) : p[0]; }
