// Throughput of the engine's stream ciphers through CCryptor, per direction, in 64 KiB
// calls into engine-allocated buffers: into a second buffer and in place (as the TCP relay
// transforms its buffers). Then the plug-ins' per-packet HMACs beside OpenSSL's.
//
// usage: cipher_throughput [--mib=N] [METHOD...]
//   default methods: aes-256-cfb aes-128-ctr chacha20-ietf rc4-md5 salsa20 camellia-256-cfb
// Prints MB/s (10^6 bytes per second of wall time) and CPU seconds per GiB for each
// direction. Compare with `openssl speed -evp <cipher>` on the same machine.

#include <cryptopp/aes.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/engine_alloc.h"
#include "crypto/cryptor.h"
#include "plugins/plugin_shared.h"

namespace {

constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kRelaySlackBytes = 100;  // the relays allocate input length + 100
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Figures {
  double megabytesPerSecond;
  double cpuSecondsPerGiB;
};

// `step` transforms `stepBytes` bytes; it runs until `totalBytes` are done.
template <class Step>
Figures Measure(size_t totalBytes, Step step, size_t stepBytes = kChunkBytes) {
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  for (size_t done = 0; done < totalBytes; done += stepBytes) step();
  const double cpu = CpuSeconds() - cpuStart;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return {static_cast<double>(totalBytes) / wall / 1e6, cpu / (static_cast<double>(totalBytes) / kGiB)};
}

bool Run(const std::string& method, size_t totalBytes) {
  auto sender = CreateCryptor(method, "benchmark password");
  auto receiver = CreateCryptor(method, "benchmark password");
  if (!sender || !receiver) {
    std::printf("%-18s unknown or unavailable method\n", method.c_str());
    return false;
  }
  EngineBuffer plain(kChunkBytes + kRelaySlackBytes);
  EngineBuffer wire(kChunkBytes + kRelaySlackBytes);
  EngineBuffer back(kChunkBytes + kRelaySlackBytes);
  for (size_t i = 0; i < kChunkBytes; ++i) plain.data[i] = static_cast<unsigned char>(i * 131);

  // First packets outside the timing: the IV prefix and the keying of both engines.
  int length = 0;
  sender->Encrypt(plain.data, 0, wire.data, &length);
  receiver->Decrypt(wire.data, length, back.data, &length);

  const int chunk = static_cast<int>(kChunkBytes);
  Figures encryption = Measure(totalBytes, [&] { sender->Encrypt(plain.data, chunk, wire.data, &length); });
  // Decrypting the same ciphertext chunk again costs what fresh ciphertext would.
  Figures decryption = Measure(totalBytes, [&] { receiver->Decrypt(wire.data, chunk, back.data, &length); });
  // In place, as the relay does it: the transformed bytes are what the next call gets.
  Figures encryptionInPlace = Measure(totalBytes, [&] { sender->Encrypt(wire.data, chunk, wire.data, &length); });
  Figures decryptionInPlace = Measure(totalBytes, [&] { receiver->Decrypt(back.data, chunk, back.data, &length); });
  std::printf("%-18s %12.1f %12.1f %14.3f %14.3f %14.3f %14.3f\n", method.c_str(), encryption.megabytesPerSecond,
              decryption.megabytesPerSecond, encryption.cpuSecondsPerGiB, decryption.cpuSecondsPerGiB,
              encryptionInPlace.cpuSecondsPerGiB, decryptionInPlace.cpuSecondsPerGiB);
  return true;
}

// The auth protocols' per-packet HMACs (a fresh key per packet: the key ends in the packet
// counter), through the engine's routines and OpenSSL's one-shot HMAC for comparison.
void RunHashes(size_t totalBytes) {
  constexpr size_t kPacket = 1500;
  std::vector<uint8_t> packet(kPacket, 0x5a);
  uint8_t key[36] = {};
  uint8_t out[EVP_MAX_MD_SIZE];
  uint32_t counter = 0;
  auto perPacket = [&](auto hmac) {
    return Measure(
        totalBytes,
        [&] {
          std::memcpy(key + 32, &++counter, 4);
          hmac(packet.data(), kPacket, out);
        },
        kPacket);
  };
  struct Row {
    const char* name;
    Figures figures;
  } rows[] = {
      {"HMAC-MD5 (engine)", perPacket([&](const uint8_t* d, size_t n, uint8_t* o) { HmacMd5(key, 36, d, n, o); })},
      {"HMAC-MD5 (OpenSSL)", perPacket([&](const uint8_t* d, size_t n, uint8_t* o) {
         unsigned int length = 0;
         HMAC(EVP_md5(), key, 36, d, n, o, &length);
       })},
      {"HMAC-SHA1 (engine)", perPacket([&](const uint8_t* d, size_t n, uint8_t* o) { HmacSha1(key, 36, d, n, o); })},
      {"HMAC-SHA1 (OpenSSL)", perPacket([&](const uint8_t* d, size_t n, uint8_t* o) {
         unsigned int length = 0;
         HMAC(EVP_sha1(), key, 36, d, n, o, &length);
       })},
  };
  std::printf("\nper-packet HMACs, %zu-byte packets, a new key each\n%-22s %12s %14s\n", kPacket, "", "MB/s",
              "CPU s/GiB");
  for (const Row& row : rows)
    std::printf("%-22s %12.1f %14.3f\n", row.name, row.figures.megabytesPerSecond, row.figures.cpuSecondsPerGiB);
}

}  // namespace

int main(int argc, char** argv) {
  size_t mebibytes = 256;
  std::vector<std::string> methods;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--mib=", 0) == 0) {
      char* end = nullptr;
      unsigned long value = std::strtoul(arg.c_str() + 6, &end, 10);
      if (!end || *end != '\0' || value == 0) {
        std::fprintf(stderr, "usage: %s [--mib=N] [METHOD...]\n", argv[0]);
        return 2;
      }
      mebibytes = value;
    } else {
      methods.push_back(arg);
    }
  }
  if (methods.empty())
    methods = {"aes-256-cfb", "aes-128-ctr", "chacha20-ietf", "rc4-md5", "salsa20", "camellia-256-cfb"};
  if (sodium_init() < 0) SetChaCha20Available(false);

  const size_t totalBytes = mebibytes * 1024 * 1024;
  std::printf("%zu MiB per direction in %zu KiB calls; AES provider: %s\n", mebibytes, kChunkBytes / 1024,
              CryptoPP::AES::Encryption().AlgorithmProvider().c_str());
  std::printf("%-18s %12s %12s %14s %14s %14s %14s\n", "method", "enc MB/s", "dec MB/s", "enc CPU s/GiB",
              "dec CPU s/GiB", "in place: enc", "dec");
  bool allKnown = true;
  for (const std::string& method : methods) allKnown = Run(method, totalBytes) && allKnown;
  RunHashes(totalBytes / 4);
  return allKnown ? 0 : 1;
}
