#pragma once
// Detached threads with a chosen stack size.

#include <cstddef>

// Stack sizes of the engine's threads. Sanitizers put larger frames on the stack, so
// their builds reserve more.
#if defined(QUORVEX_SANITIZED)
constexpr size_t kStackScale = 8;
#else
constexpr size_t kStackScale = 1;
#endif
constexpr size_t kConnectionThreadStack = 204800 * kStackScale;
constexpr size_t kGatewayThreadStack = 307200 * kStackScale;

// Starts fn(arg) on a new detached thread; false when the thread could not be created.
bool StartDetachedThread(void* (*fn)(void*), void* arg, size_t stackSize);
