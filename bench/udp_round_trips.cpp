// UDP round trips per second: a loopback UDP echo server reached directly, through the
// engine's UDP ASSOCIATE and through its UDP gateway (frames on a CONNECT to
// 127.0.0.1:7300), both via Debian's ss-server -u. One datagram in flight at a time, so
// the rate is one over the round-trip latency.
//   udp_round_trips [--count=N] [--size=BYTES] [--method=M]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "links/links.h"
#include "support/loopback.h"
#include "udpgw_client.h"

namespace {

// Caps each wait for an answer. Lost trips stay inside the timed span, so one lost datagram adds
// about 2 s to the seconds that the rate is divided by.
constexpr int kReplyTimeoutMs = 2000;
constexpr int kWarmUp = 50;

// Tally of one path. latenciesUs holds one entry per successful trip, so its size equals done,
// while seconds also covers the lost trips. A default Result, as left by a path that could not be
// set up, reads as 0 everywhere.
struct Result {
  int done = 0;
  int lost = 0;
  double seconds = 0;
  std::vector<double> latenciesUs;
  double PerSecond() const { return seconds > 0 ? done / seconds : 0; }
  // Sorts the samples in place, so it cannot be const and the arrival order is gone afterwards.
  // With 5000 samples a fraction of 0.5 reads index 2500; a fraction of 1.0 would give index 5000,
  // which the min brings back to 4999.
  double Percentile(double fraction) {
    if (latenciesUs.empty()) return 0;
    std::sort(latenciesUs.begin(), latenciesUs.end());
    return latenciesUs[std::min(latenciesUs.size() - 1, static_cast<size_t>(fraction * latenciesUs.size()))];
  }
};

// Runs `roundTrip` count times after a warm-up; a false result counts as lost.
Result Measure(int count, const std::function<bool()>& roundTrip) {
  // Warm-up results are dropped, failures included, and the clock starts only after them.
  for (int i = 0; i < kWarmUp; ++i) roundTrip();
  Result r;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    const auto before = std::chrono::steady_clock::now();
    if (roundTrip()) {
      r.done++;
      r.latenciesUs.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count());
    } else {
      r.lost++;
    }
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

// One trip on a UDP socket. A reply is judged by its length alone, and a failed send, a poll error
// and a timeout all come back as false. Polling first keeps recv from blocking forever when the
// datagram was dropped.
bool SendAndReceive(int fd, const sockaddr_in& to, const std::string& datagram, size_t expected) {
  if (sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) < 0)
    return false;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, kReplyTimeoutMs) <= 0) return false;
  // Larger than the biggest UDP payload, so a reply is not cut short and its length can be
  // compared with the expected one.
  char buffer[65536];
  return recv(fd, buffer, sizeof(buffer), 0) == static_cast<ssize_t>(expected);
}

// Takes the port in host order; a port copied from a SOCKS reply must go through ntohs first.
sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// Takes the Result by value because Percentile reorders the samples. With a direct rate of 0 the
// ratio is shown as 1.00 instead of dividing by zero.
void Print(const char* label, Result r, double direct) {
  std::printf("  %-10s %8.0f round trips/s  (%.2f of direct)  p50 %7.1f us  p99 %7.1f us  lost %d\n", label,
              r.PerSecond(), direct > 0 ? r.PerSecond() / direct : 1.0, r.Percentile(0.5), r.Percentile(0.99), r.lost);
}

}  // namespace

int main(int argc, char** argv) {
  int count = 5000;
  size_t size = 64;
  std::string method = "aes-256-cfb";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--count=", 0) == 0) {
      count = std::max(1, std::atoi(arg.c_str() + 8));
    } else if (arg.rfind("--size=", 0) == 0) {
      // Text that is not a number parses as 0 and is raised to 1; 9000 is lowered to 1400.
      size = std::clamp<size_t>(std::strtoul(arg.c_str() + 7, nullptr, 10), 1, 1400);
    } else if (arg.rfind("--method=", 0) == 0) {
      method = arg.substr(9);
    } else {
      std::fprintf(stderr, "usage: %s [--count=N] [--size=BYTES (1-1400)] [--method=M]\n", argv[0]);
      return 2;
    }
  }

  UdpEchoServer echo;
  SsServer ss;
  if (!ss.Start(method, "udp bench", true)) {
    std::fprintf(stderr, "udp_round_trips: ss-server -u did not start\n");
    return 1;
  }
  InitializeSSA("/tmp");
  if (StartLocalSocksService(nullptr, nullptr, FreeTcpPort()) != 1) {
    std::fprintf(stderr, "udp_round_trips: the engine's SOCKS service did not start\n");
    return 1;
  }
  // Read back from the running service, so both proxied paths use the port it reports and not the
  // one requested.
  const auto socksPort = static_cast<uint16_t>(GetLocalSocksServicePort());
  SetSSServer("127.0.0.1", ss.Port(), "udp bench", method.c_str(), "origin", "", "plain", "", 0, 1);
  const std::string payload = RandomPayload(size, 1);
  std::printf("UDP round trips of %zu-byte datagrams, %d each, %s through ss-server -u\n", size, count, method.c_str());

  // Direct.
  uint16_t localPort = 0;
  int local = BindLoopbackUdp(&localPort);
  const sockaddr_in echoAddress = Loopback(echo.Port());
  Result direct = Measure(count, [&] { return SendAndReceive(local, echoAddress, payload, size); });

  // UDP ASSOCIATE.
  int lifeline = ConnectLoopback(socksPort);
  std::string request("\x05\x01\x00\x05\x03\x00\x01\x00\x00\x00\x00\x00\x00", 13);
  unsigned char reply[12] = {};
  Result associate;
  // The 12 bytes are the 2-byte method choice followed by the 10-byte reply, so reply[3] is the
  // reply's status code and its port starts at 2 + 8 = 10.
  if (lifeline >= 0 && SendAllBytes(lifeline, request.data(), request.size()) &&
      ReceiveBytes(lifeline, reply, 12, 5000) == 12 && reply[3] == 0) {
    uint16_t relayPort;
    std::memcpy(&relayPort, reply + 10, 2);
    const sockaddr_in relay = Loopback(ntohs(relayPort));
    // SOCKS UDP header: two reserved bytes, fragment 0, address type 1 (IPv4), 127.0.0.1. The port
    // brings it to 10 bytes, so a 64-byte payload travels as 74, and the echo is expected at 74
    // too because the relay puts a header of the same size on replies.
    std::string datagram("\x00\x00\x00\x01\x7f\x00\x00\x01", 8);
    const uint16_t port = htons(echo.Port());
    datagram.append(reinterpret_cast<const char*>(&port), 2);
    datagram += payload;
    associate = Measure(count, [&] { return SendAndReceive(local, relay, datagram, datagram.size()); });
  }
  // The association lives only as long as this TCP connection, so it is closed after the
  // measurement.
  if (lifeline >= 0) close(lifeline);

  // Gateway.
  udpgw::Client gateway;
  Result framed;
  if (gateway.Connect(socksPort)) {
    udpgw::Frame frame;
    frame.connectionId = 1;
    bool ipv6 = false;
    frame.address = udpgw::AddressBytes("127.0.0.1", &ipv6);
    frame.port = echo.Port();
    frame.data = payload;
    framed = Measure(count, [&] {
      // A fresh frame for each trip, so data left from an earlier reply cannot satisfy the size
      // check.
      udpgw::Frame back;
      return gateway.Send(frame) && gateway.Receive(&back, kReplyTimeoutMs) && back.data.size() == size;
    });
  }
  gateway.Close();

  Print("direct", direct, direct.PerSecond());
  Print("associate", associate, direct.PerSecond());
  Print("gateway", framed, direct.PerSecond());
  close(local);
  StopLocalSocksService();
  ss.Stop();
  // Single losses do not fail the run; a proxied path without one completed trip does.
  return associate.done > 0 && framed.done > 0 ? 0 : 1;
}
