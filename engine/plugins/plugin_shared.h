#pragma once
// Small routines shared by the plug-ins.

#include <cstddef>
#include <cstdint>

// Random bytes and numbers from libsodium's CSPRNG (the wire format does not depend on
// them). Tests may install a deterministic source through SetPluginRandomSource.
void RandomBytes(int length, uint8_t* buffer);
uint32_t RandomBelow(uint32_t n);
using PluginRandomSource = void (*)(uint8_t* buffer, size_t length);
void SetPluginRandomSource(PluginRandomSource source);  // nullptr restores the CSPRNG

// Length of the target-address header at the start of the first packet (30 if unknown).
int HeadSize(const uint8_t* header, int length);

// xorshift128+ over the one process-wide state; never reseeded.
uint64_t XorShift128Plus();

uint32_t Crc32(const uint8_t* data, size_t length);
uint32_t Adler32(const uint8_t* data, size_t length);
void HmacMd5(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length, uint8_t out[16]);
void HmacSha1(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length, uint8_t out[20]);
void Md5(const uint8_t* data, size_t length, uint8_t out[16]);
void Sha1(const uint8_t* data, size_t length, uint8_t out[20]);
