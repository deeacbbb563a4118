#include "core/engine_alloc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
// A small header in front of each block keeps its requested size, so that a reallocation
// can zero exactly the bytes it adds. 16 bytes keep the payload 16-byte aligned.
struct alignas(16) BlockHeader {
  size_t size;
};

std::atomic<bool> heapCreated{false};

BlockHeader* HeaderOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }
const BlockHeader* HeaderOf(const void* block) { return static_cast<const BlockHeader*>(block) - 1; }
}  // namespace

void* EngineAlloc(size_t size) {
  auto* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->size = size;
  return header + 1;
}

void* EngineRealloc(void* block, size_t size) {
  if (!block) return EngineAlloc(size);
  size_t oldSize = HeaderOf(block)->size;
  auto* header = static_cast<BlockHeader*>(std::realloc(HeaderOf(block), sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  if (size > oldSize) std::memset(reinterpret_cast<unsigned char*>(header + 1) + oldSize, 0, size - oldSize);
  header->size = size;
  return header + 1;
}

void EngineFree(void* block) {
  if (block) std::free(HeaderOf(block));
}

size_t EngineBlockSize(const void* block) { return block ? HeaderOf(block)->size : 0; }

void EngineHeapCreate() { heapCreated.store(true); }
bool EngineHeapExists() { return heapCreated.load(); }
