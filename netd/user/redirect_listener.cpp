#include "redirect_listener.h"

#include "socks_connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/netfilter_ipv4.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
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
// What one splice takes from a socket: a pipe's default capacity.
constexpr size_t kSpliceBytes = 65536;

}  // namespace

// One direction's bytes go from socket to socket through a pipe inside the kernel (splice),
// never copied into this process: on a download that halves the relay's CPU per byte. A
// worker keeps its pipes for its next connection; they are empty between connections.
class RedirectListener::SplicePipe {
 public:
  SplicePipe() = default;
  SplicePipe(const SplicePipe&) = delete;
  SplicePipe& operator=(const SplicePipe&) = delete;
  ~SplicePipe() { Reset(); }
  bool Ready() {
    int fds[2];
    if (read_ >= 0) return true;
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read_ = fds[0];
    write_ = fds[1];
    return true;
  }
  // Moves what `from` holds (up to kSpliceBytes) on to `to`: the bytes moved, 0 at the end of
  // `from`'s data, -1 with errno on an error (EAGAIN: nothing there after all).
  ssize_t Move(int from, int to) {
    const ssize_t taken = splice(from, nullptr, write_, nullptr, kSpliceBytes, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
    if (taken <= 0) return taken;
    for (size_t left = static_cast<size_t>(taken); left > 0;) {
      const ssize_t given = splice(read_, nullptr, to, nullptr, left, SPLICE_F_MOVE);
      if (given < 0 && errno == EINTR) continue;
      if (given <= 0) {
        // Bytes may be left in the pipe: the next connection gets a new one.
        Reset();
        if (given == 0) errno = EPIPE;
        return -1;
      }
      left -= static_cast<size_t>(given);
    }
    return taken;
  }

 private:
  void Reset() {
    if (read_ >= 0) close(read_);
    if (write_ >= 0) close(write_);
    read_ = write_ = -1;
  }
  int read_ = -1, write_ = -1;
};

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
  // A splice into a socket whose peer has reset raises SIGPIPE, which splice cannot be told
  // to leave out (as MSG_NOSIGNAL does for sends); the program that hosts the listener must
  // not end for it, so this thread keeps the signal blocked and sees EPIPE alone.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  SplicePipe pipes[2];  // client to server, server to client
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
    Relay(client, pipes);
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

void RedirectListener::Relay(int client, SplicePipe (&pipes)[2]) {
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
  // Both directions until both are closed; a side's end of data is passed on as a
  // half-close, so request-then-close protocols keep working.
  bool clientOpen = pipes[0].Ready() && pipes[1].Ready(), serverOpen = clientOpen;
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
      const ssize_t n = pipes[side].Move(from, to);
      if (n > 0) {
        continue;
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
