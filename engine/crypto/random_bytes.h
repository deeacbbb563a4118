#pragma once
// Random bytes for IVs, paddings, ids and ticket data, from libsodium's CSPRNG: never a
// time-seeded generator, since a predictable or repeated IV reuses a keystream.
//
// libsodium asks the kernel (getrandom) on every call, and the auth protocols draw random
// padding for every data packet: one system call per packet would cost more than the
// packet's encryption. So each thread expands a fresh 32-byte seed from the kernel into a
// small ChaCha20 keystream (randombytes_buf_deterministic) and hands that out, taking a
// new seed when it is used up. Bytes handed out are cleared from the pool. (A forked
// child that ran engine code would repeat its parent's pool; the client forks only to
// start other programs.)

#include <cstddef>
#include <cstdint>

namespace crypto_support {

void RandomFill(uint8_t* buffer, size_t length);
// Uniform in [0, n); 0 for n == 0.
uint32_t RandomUniform(uint32_t n);

}  // namespace crypto_support
