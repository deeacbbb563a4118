#pragma once
// A loopback web server for the benchmarks: `GET /bytes/N` answers N bytes of a fixed
// pseudo-random pattern (byte i of every body is ContentPattern()[i % kContentPatternBytes]), so a client can check
// every byte it receives without the server reading files. HTTP/1.1 connections stay open
// between requests unless the request says "Connection: close"; HTTP/1.0 ones close after the
// answer unless it says "Connection: keep-alive". One thread per connection, as the
// idle-connection benchmark holds hundreds open.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

constexpr size_t kContentPatternBytes = 1 << 20;

// The pattern that bodies repeat; kContentPatternBytes long.
const uint8_t* ContentPattern();

class BenchWebServer {
 public:
  BenchWebServer() = default;
  BenchWebServer(const BenchWebServer&) = delete;
  BenchWebServer& operator=(const BenchWebServer&) = delete;
  ~BenchWebServer();

  // Listens on 127.0.0.1 at a port of the kernel's choice; false when that fails.
  bool Start();
  uint16_t Port() const { return port_; }
  // Closes the listener and every open connection, and joins their threads.
  void Stop();

 private:
  void AcceptLoop();
  void Serve(int client);

  int listen_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::vector<int> clients_;  // open connections, each served by a detached thread
  int active_ = 0;
};
