#pragma once
// Helpers shared by the cipher sources; not part of the cipher interface.

#include <cstddef>
#include <cstdint>

namespace crypto_support {

// MD5(first || second) without building the concatenation.
void Md5Concat(const uint8_t* first, size_t firstLength, const uint8_t* second, size_t secondLength, uint8_t out[16]);

// Initialises libsodium once per process (idempotent, thread-safe). The engine's
// InitializeSS does the same and records a failure; this only makes the cipher code safe
// to use before or without it. Returns sodium_init() >= 0.
bool EnsureSodium();

}  // namespace crypto_support
