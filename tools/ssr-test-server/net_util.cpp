/*
 * Wraps poll, send and connect so that each wait has a time limit. Sending and connecting use
 * non-blocking calls internally and wait in poll, yet look blocking to the caller. The stop flag
 * defined here is shared by the whole process.
 */
#include "net_util.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ssrts {

std::atomic<bool> gStopRequested{false};

std::string ErrnoText() { return std::strerror(errno); }

bool SendAll(int fd, const uint8_t* data, size_t length, int timeoutMs) {
  size_t sent = 0;
  while (sent < length) {
    // MSG_DONTWAIT makes this one call non-blocking whatever the mode of fd, so a full send buffer
    // leads to the poll below and its time limit.
    ssize_t n = send(fd, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      int r = poll(&p, 1, timeoutMs);
      if (r <= 0) return false;
      if (p.revents & (POLLERR | POLLNVAL)) return false;
      continue;
    }
    return false;
  }
  return true;
}

int WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  int r = poll(&p, 1, timeoutMs);
  // An interrupted wait counts as a time-out, so a caller that loops gets to check gStopRequested.
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  // Also reached on a hang-up or socket error; the next read on fd then reports it.
  return 1;
}

void SetNoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int ConnectTcp(const std::string& host, uint16_t port, int timeoutMs, std::string& why) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_family = AF_UNSPEC;
  addrinfo* list = nullptr;
  std::string service = std::to_string(port);
  int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (rc != 0) {
    why = "cannot resolve " + host + ": " + gai_strerror(rc);
    return -1;
  }
  int result = -1;
  // Tries the resolved addresses in turn, each with the full timeoutMs: three silent addresses at
  // 5000 ms take about 15 s. why may still hold an earlier failure after a success, so go by the
  // return value.
  for (addrinfo* ai = list; ai && result < 0; ai = ai->ai_next) {
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS) {
      why = "connect " + host + ":" + service + ": " + ErrnoText();
      close(fd);
      continue;
    }
    pollfd p{fd, POLLOUT, 0};
    int err = 0;
    socklen_t len = sizeof err;
    // A socket turns writable on failure too, so SO_ERROR decides. On a time-out err stays 0,
    // which selects the "timed out" text.
    if (poll(&p, 1, timeoutMs) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
      why = "connect " + host + ":" + service + ": " + (err ? std::strerror(err) : "timed out");
      close(fd);
      continue;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    SetNoDelay(fd);
    result = fd;
  }
  freeaddrinfo(list);
  return result;
}

}  // namespace ssrts
