#include "socks_connect.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace netd {
namespace {

// Time for the SOCKS service to answer the greeting and the CONNECT (the server's own
// connect time included).
constexpr int kSocksAnswerTimeoutMs = 15000;

}  // namespace

bool SendAll(int fd, const void* data, size_t length) {
  const char* bytes = static_cast<const char*>(data);
  while (length > 0) {
    const ssize_t n = send(fd, bytes, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool ReceiveExactly(int fd, void* data, size_t length, int timeoutMs, bool waitFirst) {
  char* bytes = static_cast<char*>(data);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool wait = waitFirst;
  while (length > 0) {
    if (wait) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return false;
      pollfd ready{fd, POLLIN, 0};
      const int polled = poll(&ready, 1, static_cast<int>(left));
      if (polled < 0 && errno == EINTR) continue;
      if (polled <= 0) return false;
    }
    const ssize_t n = recv(fd, bytes, length, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      wait = true;
      continue;
    }
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
    // What is still missing was sent with what came: a receive finds it without a wait.
    wait = false;
  }
  return true;
}

// SOCKS 5 without authentication, CONNECT to an IPv4 address; true once the service
// reports the connection made. The greeting and the request go out together: the service
// reads the greeting's three bytes alone and finds the request waiting after its answer,
// so the connection costs one round trip to it instead of two.
bool SocksConnect(int fd, const sockaddr_in& destination) {
  uint8_t request[3 + 10] = {5, 1, 0, 5, 1, 0, 1};
  std::memcpy(request + 7, &destination.sin_addr.s_addr, 4);
  std::memcpy(request + 11, &destination.sin_port, 2);
  // The method choice (2 bytes), then the reply's head (4). The service sends the choice at
  // once and the reply only once its server connection is made: the low-water mark lets the
  // kernel wake this thread once for both instead of once for each.
  uint8_t answer[2 + 4];
  int lowWater = sizeof(answer);
  setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &lowWater, sizeof(lowWater));
  const bool answered = SendAll(fd, request, sizeof(request)) &&
                        ReceiveExactly(fd, answer, sizeof(answer), kSocksAnswerTimeoutMs);
  lowWater = 1;
  setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &lowWater, sizeof(lowWater));
  if (!answered || answer[0] != 5 || answer[1] != 0 || answer[2] != 5 || answer[3] != 0) return false;
  const uint8_t* reply = answer + 2;
  // The bound address that follows: IPv4 (4), IPv6 (16) or a name; then the port.
  size_t rest = 0;
  if (reply[3] == 1) {
    rest = 4 + 2;
  } else if (reply[3] == 4) {
    rest = 16 + 2;
  } else if (reply[3] == 3) {
    uint8_t nameLength = 0;
    if (!ReceiveExactly(fd, &nameLength, 1, kSocksAnswerTimeoutMs, false)) return false;
    rest = nameLength + 2u;
  } else {
    return false;
  }
  uint8_t bound[260];
  return ReceiveExactly(fd, bound, rest, kSocksAnswerTimeoutMs, false);
}

int ConnectLoopback(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  return fd;
}

}  // namespace netd
