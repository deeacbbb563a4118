#pragma once
// The user's side of whole-machine mode for UDP (DNS included): quorvex-netd routes the
// machine's UDP into a TUN device owned by the user; this reads each IPv4 UDP packet from
// it, sends the datagram through the engine's UDP gateway (udpgw frames on a SOCKS 5
// CONNECT to 127.0.0.1:7300), and writes each reply back into the TUN device as the packet
// the program expects from its destination. One gateway connection id per flow (source
// and destination address and port).

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "udp_packets.h"

namespace netd {

class TunUdpForwarder {
 public:
  // Takes over `tunFd`, the TUN device the helper handed over, and opens the gateway
  // connection through the SOCKS service on 127.0.0.1:socksPort.
  bool Start(int tunFd, uint16_t socksPort, std::string* error);
  void Stop();
  ~TunUdpForwarder() { Stop(); }

 private:
  struct Flow {
    UdpEndpoint source;
    UdpEndpoint destination;
  };
  void FromTun();
  void FromGateway();
  uint16_t IdFor(const Flow& flow, uint8_t* flags);

  int tun_ = -1;
  int gateway_ = -1;
  std::atomic<bool> stop_{false};
  std::thread fromTun_, fromGateway_;
  std::mutex flowsLock_;
  std::map<std::tuple<uint32_t, uint16_t, uint32_t, uint16_t>, uint16_t> ids_;
  std::vector<Flow> flows_ = std::vector<Flow>(65536);
  std::vector<bool> used_ = std::vector<bool>(65536);
  uint16_t nextId_ = 1;
};

}  // namespace netd
