#pragma once
// The buffers a TCP relay moves its bytes in. Each direction has one engine buffer that
// every read of a connection reuses and that the cipher transforms in place. A plug-in may
// replace it (the buffer contract of plugins/obfs.h), so after each plug-in step the relay
// adopts whatever the pointer holds, with the room the engine allocator recorded for it.
//
// A connection thread keeps its workspace from one connection to the next: no buffer is
// allocated, zero-filled or unmapped per connection. Each connection leaves its buffers
// zero-filled again, so the next one starts from what the engine allocator promises and
// never sees another connection's bytes.

#include <cstdint>

struct RelayBuffer {
  RelayBuffer() = default;
  RelayBuffer(const RelayBuffer&) = delete;
  RelayBuffer& operator=(const RelayBuffer&) = delete;
  ~RelayBuffer();

  // Room for at least `needed` bytes, keeping the content; false when memory ran out (the
  // buffer is then unchanged).
  bool Reserve(int needed);
  // After a plug-in step: `data` may point to another engine buffer, whose bytes this
  // connection does not know (a plug-in's kept buffer holds earlier output), so Wipe then
  // clears all of it.
  void Adopt();
  // Records that the first `bytes` bytes were written to, so that Wipe clears them.
  void NoteUsed(int bytes) {
    if (bytes > used) used = bytes;
  }
  // Zeroes what was written since the last wipe.
  void Wipe();

  uint8_t* data = nullptr;
  int size = 0;
  int used = 0;

 private:
  const uint8_t* known_ = nullptr;  // the block whose written bytes `used` counts
};

// The two buffers of one connection thread. Reads start small, so that a connection that
// carries little keeps little memory, and double while they fill the buffer.
struct RelayWorkspace {
  RelayBuffer fromServer;
  RelayBuffer toServer;
  void Wipe() {
    fromServer.Wipe();
    toServer.Wipe();
  }
};
