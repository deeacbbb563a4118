#pragma once
// Runs the engine in-process through its exported interface, on a free explicit port so
// that tests never race for the default candidates 16666 and up.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "crypto/cryptor.h"
#include "links/links.h"
#include "support/loopback.h"

inline uint16_t StartEngineOnFreePort() {
  InitializeSSA("/tmp");
  uint16_t port = FreeTcpPort();
  if (StartLocalSocksService(nullptr, nullptr, port) != 1) return 0;
  return static_cast<uint16_t>(GetLocalSocksServicePort());
}

// Polls `condition` every 10 ms for at most `limit`.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// `plain` encrypted as a server encrypts one UDP packet: a fresh IV in front.
inline std::string EncryptPacket(const std::string& method, const std::string& password, const std::string& plain) {
  auto cipher = CreateCryptor(method, password);
  std::string packet(plain.size() + kMaxIVLength, '\0');
  int length = 0;
  cipher->Encrypt(reinterpret_cast<const uint8_t*>(plain.data()), static_cast<int>(plain.size()),
                  reinterpret_cast<uint8_t*>(packet.data()), &length);
  packet.resize(static_cast<size_t>(length));
  return packet;
}

// Stops the service and waits until every connection it served has ended: the counts
// belong to the process, and the next test starts from none. (The service's own wait
// does not cover a gateway, whose reply writer looks at the stop flag once a second.)
inline void StopEngineAndDrain() {
  StopLocalSocksService();
  EXPECT_TRUE(Eventually([] { return GetConnectionCount() == 0; }, std::chrono::seconds(10)))
      << GetConnectionCount() << " connections outlived the service";
}
