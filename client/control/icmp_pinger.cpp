/*
 * Measures how long a server takes to answer, by ICMP echo when the constructor got its socket and
 * by a timed TCP connect otherwise. Ping first turns the target into an IPv4 address, then hands
 * it to PingIcmp or TimedConnect. Both wait in poll for what RemainingMs leaves of a single
 * deadline, so interrupted waits and stray packets do not lengthen it. TcpConnectWithin shares the
 * connect helper but does not count a refusal as success.
 */
#include "control/icmp_pinger.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "common/debug_output.h"

namespace quorvex {
namespace {

constexpr size_t kEchoRequestSize = 44;  // 8-byte header, 4-byte send time, 32 zero bytes
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kEchoReply = 0;
constexpr int kReplyBufferSize = 256;

// Shared by the pingers of the process, so echoes in flight together carry different numbers; it
// wraps to 0 after 65535.
std::atomic<uint16_t> g_sequence{0};

// Milliseconds of a monotonic clock; only differences are used.
uint32_t NowMs() {
  using namespace std::chrono;
  // The cut to 32 bits does not disturb a difference: unsigned subtraction stays right across the
  // wrap.
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Sums big-endian 16-bit words, folds the carries back in and inverts. Words 0xFFFF and 0x0002 sum
// to 0x10001, fold to 0x0002 and give 0xFFFD.
uint16_t InternetChecksum(const uint8_t* data, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < length; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
  if (length % 2) sum += static_cast<uint32_t>(data[length - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

// Dotted IPv4 as is, any other text resolved by name; false when there is no IPv4 address.
bool ResolveIpv4(const std::string& target, in_addr& address) {
  if (target.empty()) return false;
  // Text of digits and dots alone never reaches the resolver, so a short form such as "1.2.3" is
  // refused, not looked up.
  if (target.find_first_not_of("0123456789.") == std::string::npos)
    return inet_pton(AF_INET, target.c_str(), &address) == 1;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(target.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

// Stops at 0 because poll takes a negative timeout as no limit: with 1000 ms allowed and 1200 gone
// it gives 0, not -200.
int RemainingMs(uint32_t start, int timeout_ms) {
  const int elapsed = static_cast<int>(NowMs() - start);
  return elapsed >= timeout_ms ? 0 : timeout_ms - elapsed;
}

// Connect without blocking; 1 answered (connected or refused), 0 no answer in time, -1 error.
int TimedConnect(in_addr address, int port, int timeout_ms, bool refused_counts, uint32_t* elapsed_ms) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(port));
  peer.sin_addr = address;
  const uint32_t start = NowMs();
  int outcome = -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) == 0) {
    outcome = 1;
  } else if (errno == EINPROGRESS) {
    pollfd waiter{fd, POLLOUT, 0};
    int ready = 0;
    do {
      ready = poll(&waiter, 1, RemainingMs(start, timeout_ms));
    } while (ready < 0 && errno == EINTR);
    if (ready > 0) {
      int error = 0;
      socklen_t length = sizeof(error);
      // A failed connect makes the socket ready too; SO_ERROR tells failure from success.
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
      outcome = error == 0 || (refused_counts && error == ECONNREFUSED) ? 1 : -1;
    } else {
      outcome = 0;
    }
  } else if (refused_counts && errno == ECONNREFUSED) {
    outcome = 1;
  }
  *elapsed_ms = NowMs() - start;
  close(fd);
  return outcome;
}

}  // namespace

const char* PingMethodName(PingMethod method) { return method == PingMethod::kIcmp ? "icmp" : "tcp"; }

CIcmpPinger::CIcmpPinger() {
  socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (socket_ < 0) DebugOutput("ICMP datagram sockets are not allowed here; timing TCP connects instead\n");
}

CIcmpPinger::~CIcmpPinger() {
  if (socket_ >= 0) close(socket_);
}

PingResult CIcmpPinger::Ping(const std::string& target, int timeout_ms, int tcp_port) {
  PingResult result;
  result.method = UsesIcmp() ? PingMethod::kIcmp : PingMethod::kTcp;
  in_addr address{};
  if (!ResolveIpv4(target, address)) return result;
  if (UsesIcmp()) {
    PingResult icmp = PingIcmp(address.s_addr, timeout_ms);
    icmp.method = PingMethod::kIcmp;
    return icmp;
  }
  uint32_t elapsed = 0;
  // An answer at exactly the limit counts as too late. The elapsed time is stored either way, so
  // callers must look at answered first.
  result.answered =
      TimedConnect(address, tcp_port, timeout_ms, true, &elapsed) == 1 && static_cast<int>(elapsed) < timeout_ms;
  result.round_trip_ms = elapsed;
  return result;
}

PingResult CIcmpPinger::PingIcmp(unsigned address, int timeout_ms) {
  PingResult result;
  uint8_t request[kEchoRequestSize] = {};
  request[0] = kEchoRequest;
  // The kernel owns the identifier of a datagram ICMP socket (it is the socket's port), so
  // replies are matched by sequence number alone.
  const uint16_t sequence = ++g_sequence;
  request[6] = static_cast<uint8_t>(sequence >> 8);
  request[7] = static_cast<uint8_t>(sequence);
  const uint32_t sent = NowMs();
  // Stays in host byte order, since it is this process that reads the echoed copy back.
  std::memcpy(request + 8, &sent, sizeof(sent));
  // Computed once the other fields are filled and while bytes 2 and 3 are still zero, because the
  // sum covers the whole packet.
  const uint16_t checksum = InternetChecksum(request, sizeof(request));
  request[2] = static_cast<uint8_t>(checksum >> 8);
  request[3] = static_cast<uint8_t>(checksum);

  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = address;
  if (sendto(socket_, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) < 0) return result;
  for (;;) {
    const int remaining = RemainingMs(sent, timeout_ms);
    if (remaining == 0) return result;
    pollfd waiter{socket_, POLLIN, 0};
    const int ready = poll(&waiter, 1, remaining);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return result;
    uint8_t reply[kReplyBufferSize];
    // Should nothing be there after poll, this returns -1 instead of blocking past the deadline.
    const ssize_t length = recv(socket_, reply, sizeof(reply), MSG_DONTWAIT);
    // 12 bytes are the header plus the send time; the signed cast keeps a -1 from recv below that
    // limit.
    if (length < static_cast<ssize_t>(12)) continue;
    const uint16_t reply_sequence = static_cast<uint16_t>(reply[6] << 8 | reply[7]);
    if (reply[0] != kEchoReply || reply_sequence != sequence) continue;  // an older request's late reply
    uint32_t echoed = 0;
    std::memcpy(&echoed, reply + 8, sizeof(echoed));
    const uint32_t round_trip = NowMs() - echoed;
    if (static_cast<int>(round_trip) >= timeout_ms) return result;
    result.answered = true;
    result.round_trip_ms = round_trip;
    return result;
  }
}

// The port range is checked before TimedConnect cuts it to 16 bits, which would turn 65537 into
// port 1.
bool TcpConnectWithin(const std::string& ip, int port, int timeout_ms) {
  in_addr address{};
  if (port <= 0 || port > 65535 || !ResolveIpv4(ip, address)) return false;
  uint32_t elapsed = 0;
  return TimedConnect(address, port, timeout_ms, false, &elapsed) == 1;
}

}  // namespace quorvex
