#pragma once
// The engine allocator. Every buffer that crosses the cipher and plug-in interfaces comes
// from here, because a plug-in may release or replace the buffer its caller passed in.
// Allocations are zero-filled, and so is the grown part of a reallocation.

#include <cstddef>

void* EngineAlloc(size_t size);
void* EngineRealloc(void* block, size_t size);
void EngineFree(void* block);
// The size a block was allocated (or last reallocated) with; 0 for nullptr. The relay
// learns from it how much room a buffer that a plug-in handed back has.
size_t EngineBlockSize(const void* block);

// Marks the engine heap as created (first successful start of the local service).
// Before that the same functions serve from the general allocator; on Linux both are
// the same zero-filling allocator, so this only records the state.
void EngineHeapCreate();
bool EngineHeapExists();

// Owns one engine buffer; for code that must not leak it on an early return.
struct EngineBuffer {
  explicit EngineBuffer(size_t size) : data(static_cast<unsigned char*>(EngineAlloc(size))) {}
  ~EngineBuffer() { EngineFree(data); }
  EngineBuffer(const EngineBuffer&) = delete;
  EngineBuffer& operator=(const EngineBuffer&) = delete;
  unsigned char* data;
};
