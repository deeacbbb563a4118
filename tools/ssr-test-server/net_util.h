#pragma once
// Blocking socket helpers of the test server.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ssrts {

// Process-wide stop request (SIGINT/SIGTERM).
extern std::atomic<bool> gStopRequested;

// Sends everything; false on an error or when the peer does not take the data within
// `timeoutMs` of no progress.
bool SendAll(int fd, const uint8_t* data, size_t length, int timeoutMs = 30000);
// Waits for readability: 1 readable, 0 time-out, -1 error.
int WaitReadable(int fd, int timeoutMs);
// Connects to host:port (name or literal) within `timeoutMs`; -1 with `why` on failure.
int ConnectTcp(const std::string& host, uint16_t port, int timeoutMs, std::string& why);
void SetNoDelay(int fd);
std::string ErrnoText();

}  // namespace ssrts
