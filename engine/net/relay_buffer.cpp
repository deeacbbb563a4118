/*
 * Grows, re-measures and zeroes one engine-allocated block, with `used` marking how far Wipe has
 * to clear.
 */
#include "net/relay_buffer.h"

#include <cstring>

#include "core/engine_alloc.h"

RelayBuffer::~RelayBuffer() { EngineFree(data); }

bool RelayBuffer::Reserve(int needed) {
  if (needed <= size) return true;
  void* grown = EngineRealloc(data, static_cast<size_t>(needed));
  if (!grown) return false;
  data = static_cast<uint8_t*>(grown);
  // Realloc may move the block; without this, Adopt would take it for a foreign one.
  known_ = data;
  size = needed;
  return true;
}

void RelayBuffer::Adopt() {
  size = static_cast<int>(EngineBlockSize(data));
  if (data != known_) {
    known_ = data;
    used = size;
  }
  if (used > size) used = size;
}

void RelayBuffer::Wipe() {
  if (data && used > 0) std::memset(data, 0, static_cast<size_t>(used));
  used = 0;
}
