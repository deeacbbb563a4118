#include "platform/platform_socket.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {
int WaitFor(int fd, short events, int timeoutMs) {
  pollfd pfd{fd, events, 0};
  for (;;) {
    int result = poll(&pfd, 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return result < 0 ? -1 : 0;
    if (pfd.revents & POLLNVAL) return -1;
    // An error or hang-up also makes the socket "ready": the following call reports it.
    return 1;
  }
}
}  // namespace

int WaitReadable(int fd, int timeoutMs) { return WaitFor(fd, POLLIN, timeoutMs); }
int WaitWritable(int fd, int timeoutMs) { return WaitFor(fd, POLLOUT, timeoutMs); }

bool WaitConnected(int fd, int timeoutMs, int watched) {
  // A negative descriptor is passed over by poll; with no events asked, poll still
  // reports a hang-up or an error of the watched socket.
  pollfd pfd[2] = {{fd, POLLOUT, 0}, {watched, 0, 0}};
  int result = 0;
  do {
    result = poll(pfd, 2, timeoutMs < 0 ? -1 : timeoutMs);
  } while (result < 0 && errno == EINTR);
  if (result <= 0 || pfd[1].revents != 0) return false;
  // A refused or failed connect also wakes poll, with POLLERR (and POLLHUP) beside POLLOUT:
  // the events tell as much as the socket's pending error would, without asking for it.
  return (pfd[0].revents & POLLOUT) && !(pfd[0].revents & (POLLERR | POLLHUP | POLLNVAL));
}

bool SocketHungUp(int fd) {
  pollfd pfd{fd, 0, 0};
  return poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL));
}

bool ReceiveExact(int fd, uint8_t* buffer, int length, const std::function<int()>& nextWaitMs) {
  int received = 0;
  while (received < length) {
    ssize_t n = recv(fd, buffer + received, static_cast<size_t>(length - received), MSG_DONTWAIT);
    if (n > 0) {
      received += static_cast<int>(n);
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const int waitMs = nextWaitMs();
    if (waitMs <= 0 || WaitReadable(fd, waitMs) < 0) return false;
  }
  return true;
}

void CloseSocket(int& fd) {
  if (fd != kInvalidSocket) {
    ::close(fd);
    fd = kInvalidSocket;
  }
}

void SetNoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

std::string Ipv4ToText(uint32_t addressNetworkOrder) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr address{addressNetworkOrder};
  inet_ntop(AF_INET, &address, text, sizeof(text));
  return text;
}

bool TextToIpv4(const std::string& text, uint32_t* addressNetworkOrder) {
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
  *addressNetworkOrder = address.s_addr;
  return true;
}

void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}
