/*
 * A small SOCKS 5 server on loopback that records what each client asks for and then relays bytes
 * to the target. One thread accepts connections and gives each its own thread, which runs the
 * handshake, the connect and the relay. Host names are looked up only in the map given to the
 * constructor, never in DNS. The accept loop and the relay poll with short timeouts so that they
 * notice the stop flag the destructor sets.
 */
#include "socks5_recording_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/loopback.h"

namespace {

constexpr int kIoTimeoutMs = 5000;
constexpr int kStopCheckMs = 50;

bool ReadExactly(int fd, void* data, size_t length) { return ReceiveBytes(fd, data, length, kIoTimeoutMs) == length; }

// Takes a numeric IPv4 address only. Returns a connected descriptor that the caller must close, or
// -1.
int ConnectTo(const std::string& address, uint16_t port) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) return -1;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Ends when either side closes, or when the server stops (privoxy may keep idle connections).
void Relay(int a, int b, const std::atomic<bool>& stop) {
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  char buffer[16384];
  while (!stop) {
    int ready = poll(fds, 2, kStopCheckMs);
    if (ready < 0) return;
    if (ready == 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up or error also sets revents; the read then returns 0 or less, or drains what is
      // left first, and so ends the relay.
      if (fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
      if (n <= 0 || !SendAllBytes(fds[1 - i].fd, buffer, static_cast<size_t>(n))) return;
    }
  }
}

}  // namespace

Socks5RecordingServer::Socks5RecordingServer(std::map<std::string, std::string> names) : names_(std::move(names)) {
  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // The address has port 0, so the kernel picks a free one and getsockname reads it back. On
  // failure no thread starts.
  if (bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listen_, 64) != 0 ||
      getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] {
    for (;;) {
      pollfd pfd{listen_, POLLIN, 0};
      if (poll(&pfd, 1, 50) <= 0) {
        if (stop_) return;
        continue;
      }
      int client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::lock_guard<std::mutex> guard(lock_);
      connections_.emplace_back([this, client] { Serve(client); });
    }
  });
}

Socks5RecordingServer::~Socks5RecordingServer() {
  stop_ = true;
  if (acceptThread_.joinable()) acceptThread_.join();
  // Safe to walk without the lock because the accept thread, the only one that adds entries, has
  // been joined. Holding the lock here could deadlock with a Serve thread waiting to record its
  // request.
  for (std::thread& connection : connections_) connection.join();
  if (listen_ >= 0) close(listen_);
}

std::vector<SocksRequest> Socks5RecordingServer::Requests() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

// Owns `client` and closes it on every path.
void Socks5RecordingServer::Serve(int client) {
  unsigned char head[2];
  unsigned char methods[255];
  unsigned char request[4];
  // The method count is one byte, so at most 255 methods arrive and the buffer holds them. The
  // answer picks method 0, no authentication; after that only command 1, connect, is accepted.
  if (!ReadExactly(client, head, 2) || head[0] != 5 || !ReadExactly(client, methods, head[1]) ||
      !SendAllBytes(client, "\x05\x00", 2) || !ReadExactly(client, request, 4) || request[0] != 5 || request[1] != 1) {
    close(client);
    return;
  }
  SocksRequest seen;
  seen.atyp = request[3];
  std::string target;
  if (seen.atyp == 3) {
    unsigned char length = 0;
    char name[256];
    if (!ReadExactly(client, &length, 1) || !ReadExactly(client, name, length)) return (void)close(client);
    seen.host.assign(name, length);
    // An unmapped name leaves `target` empty: the request is still recorded, then answered with
    // code 4.
    auto mapped = names_.find(seen.host);
    if (mapped != names_.end()) target = mapped->second;
  } else if (seen.atyp == 1) {
    in_addr address{};
    char text[INET_ADDRSTRLEN];
    if (!ReadExactly(client, &address, 4)) return (void)close(client);
    seen.host = inet_ntop(AF_INET, &address, text, sizeof(text));
    target = seen.host;
  } else {
    close(client);
    return;
  }
  unsigned char port[2];
  if (!ReadExactly(client, port, 2)) return (void)close(client);
  // The port arrives high byte first: 0x07 0x59 gives 7 * 256 + 89 = 1881.
  seen.port = static_cast<uint16_t>(port[0] << 8 | port[1]);
  {
    // Stored before the reply goes out, so a client that has its answer already finds the request
    // in Requests().
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(seen);
  }
  int upstream = target.empty() ? -1 : ConnectTo(target, seen.port);
  // Reply code 4: host unreachable; 0: succeeded, bound address left zero.
  const unsigned char reply[10] = {5, static_cast<unsigned char>(upstream < 0 ? 4 : 0), 0, 1, 0, 0, 0, 0, 0, 0};
  if (SendAllBytes(client, reply, sizeof(reply)) && upstream >= 0) Relay(client, upstream, stop_);
  if (upstream >= 0) close(upstream);
  close(client);
}
