#pragma once
// Round-trip time to a server without root: an ICMP echo over an unprivileged ICMP datagram
// socket where the kernel allows it (net.ipv4.ping_group_range holds our group), else the
// time a TCP connect takes to be answered. A refused connection is an answer too: the
// server's host sent it back, so it measures the same round trip.

#include <string>

namespace quorvex {

enum class PingMethod { kIcmp, kTcp };

struct PingResult {
  bool answered = false;
  unsigned round_trip_ms = 0;
  PingMethod method = PingMethod::kIcmp;
};

const char* PingMethodName(PingMethod method);  // "icmp" or "tcp"

class CIcmpPinger {
 public:
  CIcmpPinger();
  ~CIcmpPinger();
  CIcmpPinger(const CIcmpPinger&) = delete;
  CIcmpPinger& operator=(const CIcmpPinger&) = delete;

  // `target` is a dotted IPv4 address or a host name (its first IPv4 address). Answered
  // only within `timeout_ms` of sending. `tcp_port` is where the TCP fallback connects.
  PingResult Ping(const std::string& target, int timeout_ms, int tcp_port = 443);
  // True when this pinger sends ICMP echoes (else it times TCP connects).
  bool UsesIcmp() const { return socket_ >= 0; }

 private:
  PingResult PingIcmp(unsigned address, int timeout_ms);
  int socket_ = -1;
};

// Opens a TCP connection to ip:port without blocking and waits up to `timeout_ms` for it to
// complete without a socket error; true when it did. The connection is closed again.
bool TcpConnectWithin(const std::string& ip, int port, int timeout_ms);

}  // namespace quorvex
