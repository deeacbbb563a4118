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

namespace netd {
namespace {

// How often a relay looks at the stop flag while both sides are quiet.
constexpr int kPollIntervalMs = 250;
}  // namespace

bool RedirectListener::Start(uint16_t socksPort, uint16_t port, std::string* error) {
  socksPort_ = socksPort;
  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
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
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void RedirectListener::Stop() {
  if (listen_ < 0) return;
  stop_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  close(listen_);
  listen_ = -1;
  std::unique_lock<std::mutex> lock(relaysLock_);
  for (int fd : relaySockets_) shutdown(fd, SHUT_RDWR);
  relaysDone_.wait(lock, [this] { return running_ == 0; });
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

void RedirectListener::AcceptLoop() {
  while (!stop_) {
    pollfd wait{listen_, POLLIN, 0};
    if (poll(&wait, 1, kPollIntervalMs) <= 0) continue;
    const int client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    {
      std::lock_guard<std::mutex> lock(relaysLock_);
      ++running_;
    }
    std::thread([this, client] {
      Track(client);
      Relay(client);
      Untrack(client);
      close(client);
      std::lock_guard<std::mutex> lock(relaysLock_);
      if (--running_ == 0) relaysDone_.notify_all();
    }).detach();
  }
}

void RedirectListener::Relay(int client) {
  sockaddr_in destination{};
  socklen_t length = sizeof(destination);
  if (getsockopt(client, SOL_IP, SO_ORIGINAL_DST, &destination, &length) != 0) return;
  // A connection made to the listener itself was not redirected: relaying it would loop.
  if (destination.sin_addr.s_addr == htonl(INADDR_LOOPBACK) && ntohs(destination.sin_port) == port_) return;
  const int server = ConnectLoopback(socksPort_);
  if (server < 0) return;
  Track(server);
  if (!SocksConnect(server, destination)) {
    Untrack(server);
    close(server);
    return;
  }
  const int on = 1;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  // Both directions until both are closed; a side's end of data is passed on as a
  // half-close, so request-then-close protocols keep working.
  bool clientOpen = true, serverOpen = true;
  char buffer[65536];
  while (!stop_ && (clientOpen || serverOpen)) {
    pollfd fds[2] = {{client, static_cast<short>(clientOpen ? POLLIN : 0), 0},
                     {server, static_cast<short>(serverOpen ? POLLIN : 0), 0}};
    const int ready = poll(fds, 2, kPollIntervalMs);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    bool failed = false;
    for (int side = 0; side < 2 && !failed; ++side) {
      if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const int from = side == 0 ? client : server;
      const int to = side == 0 ? server : client;
      const ssize_t n = recv(from, buffer, sizeof(buffer), 0);
      if (n > 0) {
        failed = !SendAll(to, buffer, static_cast<size_t>(n));
      } else if (n == 0) {
        shutdown(to, SHUT_WR);
        (side == 0 ? clientOpen : serverOpen) = false;
      } else if (errno != EINTR) {
        failed = true;
      }
    }
    if (failed) break;
  }
  Untrack(server);
  close(server);
}

}  // namespace netd
