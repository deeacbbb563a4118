#include "redirect_listener.h"

#include "socks_connect.h"

#include <arpa/inet.h>
#include <linux/netfilter_ipv4.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace netd {
namespace {

// How often a relay looks at the stop flag while both sides are quiet.
constexpr int kPollIntervalMs = 250;
// Workers kept waiting in accept after their connection ended; more are started whenever a
// burst of connections needs them, and end again after it.
constexpr int kMaxIdleWorkers = 8;
// After an accept failure that is not the stop (no descriptors left, for one), the worker
// waits this long before it tries again instead of spinning.
constexpr auto kAcceptRetryPause = std::chrono::milliseconds(50);

}  // namespace

bool RedirectListener::Start(uint16_t socksPort, uint16_t port, std::string* error) {
  socksPort_ = socksPort;
  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  // Accepted connections inherit it: requests and answers pass the relay without delay.
  setsockopt(listen_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t length = sizeof(address);
  if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listen_, SOMAXCONN) != 0 || getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    *error = std::string("cannot listen for redirected connections: ") + std::strerror(errno);
    if (listen_ >= 0) close(listen_);
    listen_ = -1;
    return false;
  }
  port_ = ntohs(address.sin_port);
  stop_ = false;
  std::lock_guard<std::mutex> lock(relaysLock_);
  StartWorker();
  return true;
}

void RedirectListener::Stop() {
  if (listen_ < 0) return;
  std::unique_lock<std::mutex> lock(relaysLock_);
  stop_ = true;
  // Wakes every worker waiting in accept: the kernel fails their accept once the
  // listening socket is shut down.
  shutdown(listen_, SHUT_RDWR);
  for (int fd : relaySockets_) shutdown(fd, SHUT_RDWR);
  relaysDone_.wait(lock, [this] { return running_ == 0; });
  lock.unlock();
  close(listen_);
  listen_ = -1;
}

void RedirectListener::Track(int fd) {
  std::lock_guard<std::mutex> lock(relaysLock_);
  relaySockets_.insert(fd);
  // A relay that starts while Stop runs is ended at once too.
  if (stop_) shutdown(fd, SHUT_RDWR);
}

void RedirectListener::Untrack(int fd) {
  std::lock_guard<std::mutex> lock(relaysLock_);
  relaySockets_.erase(fd);
}

// Called with relaysLock_ held.
void RedirectListener::StartWorker() {
  ++running_;
  ++idle_;
  std::thread([this] { Work(); }).detach();
}

void RedirectListener::Work() {
  for (;;) {
    const int client = stop_ ? -1 : accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (!stop_ && (errno == EINTR || errno == ECONNABORTED)) continue;
      if (!stop_) {
        std::this_thread::sleep_for(kAcceptRetryPause);
        continue;
      }
      std::lock_guard<std::mutex> lock(relaysLock_);
      --idle_;
      if (--running_ == 0) relaysDone_.notify_all();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(relaysLock_);
      // Someone must be waiting in accept while this connection is relayed.
      if (--idle_ == 0 && !stop_) StartWorker();
      relaySockets_.insert(client);
      if (stop_) shutdown(client, SHUT_RDWR);
    }
    Relay(client);
    Untrack(client);
    close(client);
    std::lock_guard<std::mutex> lock(relaysLock_);
    if (stop_ || idle_ >= kMaxIdleWorkers) {
      if (--running_ == 0) relaysDone_.notify_all();
      return;
    }
    ++idle_;
  }
}

void RedirectListener::Relay(int client) {
  sockaddr_in destination{};
  socklen_t length = sizeof(destination);
  if (getsockopt(client, SOL_IP, SO_ORIGINAL_DST, &destination, &length) != 0) return;
  // A connection made to the listener itself was not redirected: relaying it would loop.
  if (destination.sin_addr.s_addr == htonl(INADDR_LOOPBACK) && ntohs(destination.sin_port) == port_) return;
  if (fixedAddress_ != 0) {
    destination.sin_addr.s_addr = fixedAddress_;
    destination.sin_port = htons(fixedPort_);
  }
  // The engine in this process relays the accepted socket itself: no second loopback
  // connection and no SOCKS exchange per connection.
  if (inProcess_) {
    inProcess_(client, destination);
    return;
  }
  const int server = ConnectLoopback(socksPort_);
  if (server < 0) return;
  Track(server);
  if (!SocksConnect(server, destination)) {
    Untrack(server);
    close(server);
    return;
  }
  // Both directions until both are closed; a side's end of data is passed on as a
  // half-close, so request-then-close protocols keep working.
  bool clientOpen = true, serverOpen = true;
  // The client has mostly sent its first bytes while the service connected: they are taken
  // without a poll first (and a client that waits for the server finds nothing, no harm).
  bool firstPass = true;
  char buffer[65536];
  while (!stop_ && (clientOpen || serverOpen)) {
    pollfd fds[2] = {{client, static_cast<short>(clientOpen ? POLLIN : 0), 0},
                     {server, static_cast<short>(serverOpen ? POLLIN : 0), 0}};
    if (firstPass) {
      fds[0].revents = POLLIN;
      firstPass = false;
    } else {
      const int ready = poll(fds, 2, kPollIntervalMs);
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;
    }
    bool failed = false;
    for (int side = 0; side < 2 && !failed; ++side) {
      if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const int from = side == 0 ? client : server;
      const int to = side == 0 ? server : client;
      const ssize_t n = recv(from, buffer, sizeof(buffer), MSG_DONTWAIT);
      if (n > 0) {
        failed = !SendAll(to, buffer, static_cast<size_t>(n));
      } else if (n == 0) {
        // The last end of data needs no half-close: both sockets are closed right after,
        // which sends it.
        if (side == 0 ? serverOpen : clientOpen) shutdown(to, SHUT_WR);
        (side == 0 ? clientOpen : serverOpen) = false;
      } else if (errno != EINTR && errno != EAGAIN) {
        failed = true;
      }
    }
    if (failed) break;
  }
  Untrack(server);
  close(server);
}

}  // namespace netd
