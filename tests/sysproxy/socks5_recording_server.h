#pragma once
// A small SOCKS 5 server on a free loopback port that records each CONNECT request and maps
// host names through its own table (it resolves nothing else), so a test can see that a
// name arrived as a name (ATYP 3) and was resolved on the SOCKS side.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SocksRequest {
  int atyp = 0;      // 1 IPv4, 3 name, 4 IPv6
  std::string host;  // the name, or the address in text form
  uint16_t port = 0;
};

class Socks5RecordingServer {
 public:
  // `names` maps a host name to the loopback address it stands for.
  explicit Socks5RecordingServer(std::map<std::string, std::string> names);
  ~Socks5RecordingServer();
  uint16_t Port() const { return port_; }
  std::vector<SocksRequest> Requests() const;

 private:
  void Serve(int client);
  int listen_ = -1;
  uint16_t port_ = 0;
  std::map<std::string, std::string> names_;
  std::atomic<bool> stop_{false};
  std::thread acceptThread_;
  mutable std::mutex lock_;
  std::vector<SocksRequest> requests_;
  std::vector<std::thread> connections_;
};
