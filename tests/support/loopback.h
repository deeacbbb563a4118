#pragma once
// Loopback helpers for tests: free ports, a TCP echo server, a SOCKS client, and the
// real ss-server peer.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

// A port that was free a moment ago (bound to port 0 and released).
uint16_t FreeTcpPort();

// TCP connect to 127.0.0.1:port, blocking; -1 on failure.
int ConnectLoopback(uint16_t port);
bool SendAllBytes(int fd, const void* data, size_t length);
// Reads exactly `length` bytes (or until close/time-out); returns the bytes read.
size_t ReceiveBytes(int fd, void* data, size_t length, int timeoutMs);
// Reads until the peer closes or the time-out passes.
std::string ReceiveUntilClose(int fd, int timeoutMs);
// True when the peer closed (or reset) the connection within the time-out.
bool WaitForClose(int fd, int timeoutMs);

// Echoes every byte back on each accepted connection; one thread per connection.
class EchoServer {
 public:
  EchoServer();
  ~EchoServer();
  uint16_t Port() const { return port_; }
  // Connections accepted so far.
  int Accepted() const { return accepted_.load(); }

 private:
  int listen_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptThread_;
  std::atomic<int> active_{0};
};

// Echoes every datagram back to its sender on a loopback UDP port.
class UdpEchoServer {
 public:
  UdpEchoServer();
  ~UdpEchoServer();
  uint16_t Port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A UDP socket bound to 127.0.0.1 on a free port; -1 on failure. *port gets the port.
int BindLoopbackUdp(uint16_t* port);
// A TCP socket listening on 127.0.0.1 on a free port; -1 on failure. *port gets the port.
int ListenLoopbackTcp(uint16_t* port, int backlog);

// Performs a SOCKS 5 CONNECT (no authentication) to host:port through the SOCKS service
// at socksPort; returns the connected socket or -1.
int Socks5Connect(uint16_t socksPort, const std::string& host, uint16_t port);

// Debian's ss-server on a free loopback port, for one method and password.
class SsServer {
 public:
  bool Start(const std::string& method, const std::string& password, bool udp = false);
  // Ends the server and starts it again on the same port with the same settings.
  bool Restart();
  uint16_t Port() const { return port_; }
  void Stop();

 private:
  bool Launch();
  ChildProcess process_;
  uint16_t port_ = 0;
  bool udp_ = false;
  std::string configPath_;
};

// A random payload of the given size, the same for the same seed.
std::string RandomPayload(size_t size, uint32_t seed);
