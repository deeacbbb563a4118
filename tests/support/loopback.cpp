#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

uint16_t FreeTcpPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

int ConnectLoopback(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAllBytes(int fd, const void* data, size_t length) {
  const auto* bytes = static_cast<const char*>(data);
  while (length > 0) {
    // One send may take fewer bytes than asked, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed peer into an error return, where SIGPIPE would end the whole test program.
    ssize_t n = send(fd, bytes, length, MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes += n;
    length -= n;
  }
  return true;
}

size_t ReceiveBytes(int fd, void* data, size_t length, int timeoutMs) {
  auto* bytes = static_cast<char*>(data);
  size_t received = 0;
  while (received < length) {
    pollfd pfd{fd, POLLIN, 0};
    // The time-out applies to each wait, not to the whole call: with 5000 ms, three pieces
    // arriving 4 s apart are still received, after about 12 s.
    if (poll(&pfd, 1, timeoutMs) <= 0) break;
    ssize_t n = recv(fd, bytes + received, length - received, 0);
    if (n <= 0) break;
    received += n;
  }
  return received;
}

std::string ReceiveUntilClose(int fd, int timeoutMs) {
  std::string data;
  char buffer[65536];
  for (;;) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0) break;
    ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    data.append(buffer, n);
  }
  return data;
}

bool WaitForClose(int fd, int timeoutMs) {
  // One deadline covers the whole wait, unlike in the receive helpers, so a peer that keeps
  // sending cannot extend it. Data that arrives meanwhile is thrown away.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return false;
    ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) return true;
  }
}

EchoServer::EchoServer() {
  listen_ = ListenLoopbackTcp(&port_, 512);
  acceptThread_ = std::thread([this] {
    while (!stop_) {
      pollfd pfd{listen_, POLLIN, 0};
      if (poll(&pfd, 1, 100) <= 0) continue;
      int client = accept(listen_, nullptr, nullptr);
      if (client < 0) continue;
      accepted_++;
      // Detached, so that a long run does not keep the stacks of finished workers; the
      // destructor waits for the active ones.
      active_++;
      // The worker was counted before its thread exists, so the destructor cannot see zero while
      // one is about to start. The socket is captured by value, and the worker closes it.
      std::thread([this, client] {
        char buffer[65536];
        while (!stop_) {
          pollfd cpfd{client, POLLIN, 0};
          if (poll(&cpfd, 1, 100) <= 0) continue;
          ssize_t n = recv(client, buffer, sizeof(buffer), 0);
          if (n <= 0 || !SendAllBytes(client, buffer, n)) break;
        }
        close(client);
        // This is the worker's last use of the server object, because the destructor may finish as
        // soon as the count reaches zero.
        active_--;
      }).detach();
    }
  });
}

EchoServer::~EchoServer() {
  stop_ = true;
  // Joining the accept thread first means no new worker can start, so from here on the active
  // count can only fall.
  acceptThread_.join();
  // Workers poll in 100 ms steps and end on stop_; wait for them, boundedly.
  for (int i = 0; i < 500 && active_.load() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  close(listen_);
}

int ListenLoopbackTcp(uint16_t* port, int backlog) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, backlog) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return fd;
}

int BindLoopbackUdp(uint16_t* port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return fd;
}

UdpEchoServer::UdpEchoServer() {
  fd_ = BindLoopbackUdp(&port_);
  thread_ = std::thread([this] {
    // 64 KiB is more than the largest UDP payload, so no datagram is cut short.
    std::vector<char> buffer(65536);
    while (!stop_) {
      pollfd pfd{fd_, POLLIN, 0};
      if (poll(&pfd, 1, 100) <= 0) continue;
      sockaddr_in from{};
      socklen_t fromLength = sizeof(from);
      ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      // A length of 0 is a valid empty datagram here, not a closed connection as with TCP, so it
      // is echoed too.
      if (n >= 0) sendto(fd_, buffer.data(), n, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    }
  });
}

UdpEchoServer::~UdpEchoServer() {
  stop_ = true;
  thread_.join();
  close(fd_);
}

int Socks5Connect(uint16_t socksPort, const std::string& host, uint16_t port) {
  int fd = ConnectLoopback(socksPort);
  if (fd < 0) return -1;
  // The length is given because the greeting ends in a zero byte, at which a plain C string would
  // stop. It offers one method, number 0, no authentication.
  std::string request("\x05\x01\x00", 3);
  uint8_t reply[10];
  in_addr address{};
  std::string connect("\x05\x01\x00", 3);
  // An IPv4 literal goes out as address type 1 with four bytes. Other text is sent as a name, type
  // 3 with a length byte, so the proxy resolves it: "example.org" becomes 3, 11 and its 11
  // letters. The name must fit in 255 bytes.
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) {
    connect.push_back('\x01');
    connect.append(reinterpret_cast<char*>(&address), 4);
  } else {
    connect.push_back('\x03');
    connect.push_back(static_cast<char>(host.size()));
    connect += host;
  }
  uint16_t networkPort = htons(port);
  connect.append(reinterpret_cast<char*>(&networkPort), 2);
  // The || chain keeps the protocol order: greeting, method choice, request, reply. The last reply
  // is 10 bytes for an IPv4 bound address: 4 of header, 4 of address, 2 of port.
  if (!SendAllBytes(fd, request.data(), request.size()) || ReceiveBytes(fd, reply, 2, 5000) != 2 || reply[1] != 0 ||
      !SendAllBytes(fd, connect.data(), connect.size()) || ReceiveBytes(fd, reply, 10, 15000) != 10 || reply[1] != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SsServer::Start(const std::string& method, const std::string& password, bool udp) {
  port_ = FreeTcpPort();
  char path[] = "/tmp/quorvex-ss-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return false;
  close(fd);
  configPath_ = path;
  {
    // The inner block closes the stream, so the config is written out before Launch starts the
    // program that reads it.
    std::ofstream config(configPath_);
    config << "{\"server\":\"127.0.0.1\",\"server_port\":" << port_ << ",\"password\":\"" << password
           << "\",\"method\":\"" << method << "\",\"timeout\":60}";
  }
  udp_ = udp;
  return Launch();
}

bool SsServer::Launch() {
  std::vector<std::string> argv = {"ss-server", "-c", configPath_};
  if (udp_) argv.push_back("-u");
  if (!process_.Start(argv, "/dev/null")) return false;
  // Ready once the port accepts connections.
  for (int i = 0; i < 500; ++i) {
    int probe = ConnectLoopback(port_);
    if (probe >= 0) {
      close(probe);
      return true;
    }
    // 500 tries with 10 ms between them give the server about five seconds to begin listening.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool SsServer::Restart() {
  // Stop waits for the process to end, so the old listener is gone before Launch uses the same
  // port again.
  process_.Stop(SIGKILL);
  return Launch();
}

// A second call does nothing: the process id is already cleared, and so is the path.
void SsServer::Stop() {
  process_.Stop(SIGTERM);
  if (!configPath_.empty()) std::remove(configPath_.c_str());
  configPath_.clear();
}

std::string RandomPayload(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  std::string payload(size, '\0');
  // The standard fixes the sequence mt19937 yields for a seed, and the cast keeps the low byte of
  // each number.
  for (char& c : payload) c = static_cast<char>(generator());
  return payload;
}
