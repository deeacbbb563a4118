/*
 * Serves pattern bytes over loopback with one accept thread and one detached thread per
 * connection. Start builds the pattern, binds and launches the accept loop, which registers each
 * client before its thread runs. That thread answers requests in order until the peer, a bad
 * request or the close rule ends the connection, then unregisters itself. `mutex_` guards
 * `clients_` and `active_`; Stop ends accepting first, then shuts the clients down and waits for
 * the count to reach zero.
 */
#include "bench_web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr size_t kRequestHeadLimit = 8192;
constexpr int kListenBacklog = 4096;
// Bounds how long the accept loop takes to notice `stopping_` when nobody connects.
constexpr int kAcceptPollMs = 100;
constexpr auto kStopWait = std::chrono::seconds(10);

bool SendEverything(int fd, const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (length > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // could end the whole process. A partial send just moves the pointer on.
    ssize_t n = send(fd, bytes, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// Sends `size` bytes of the content pattern, starting at body offset 0.
bool SendBody(int fd, uint64_t size) {
  const uint8_t* pattern = ContentPattern();
  uint64_t offset = 0;
  while (offset < size) {
    size_t at = static_cast<size_t>(offset % kContentPatternBytes);
    // Each piece stops at the pattern's end, where the next starts over: 1,500,000 bytes go out as
    // 1,048,576 and then 451,424.
    size_t length = static_cast<size_t>(std::min<uint64_t>(size - offset, kContentPatternBytes - at));
    if (!SendEverything(fd, pattern + at, length)) return false;
    offset += length;
  }
  return true;
}

// Parses "GET /bytes/N HTTP/1.x" and whether the connection ends after the answer: an
// HTTP/1.1 client keeps it unless it says "Connection: close", an HTTP/1.0 client closes
// it unless it says "Connection: keep-alive" (as web servers treat such clients).
bool ParseRequest(const std::string& head, uint64_t* size, bool* close) {
  static const char kPrefix[] = "GET /bytes/";
  if (head.rfind(kPrefix, 0) != 0) return false;
  size_t digits = sizeof(kPrefix) - 1;
  size_t end = head.find(' ', digits);
  // At most 12 digits, so the number fits in 64 bits and stoull cannot throw.
  if (end == std::string::npos || end == digits || end - digits > 12) return false;
  std::string number = head.substr(digits, end - digits);
  if (number.find_first_not_of("0123456789") != std::string::npos) return false;
  *size = std::stoull(number);
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (head.compare(end, 10, " HTTP/1.0\r") == 0)
    *close = lower.find("\r\nconnection: keep-alive\r\n") == std::string::npos;
  else
    *close = lower.find("\r\nconnection: close\r\n") != std::string::npos;
  return true;
}

}  // namespace

const uint8_t* ContentPattern() {
  // A function-local static is initialised once even with several threads calling. The fixed seed
  // yields the same bytes in every process, so a client running elsewhere can check them.
  static const std::vector<uint8_t> pattern = [] {
    std::vector<uint8_t> bytes(kContentPatternBytes);
    std::mt19937 generator(20240611);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(generator() >> 24);
    return bytes;
  }();
  return pattern.data();
}

BenchWebServer::~BenchWebServer() { Stop(); }

bool BenchWebServer::Start() {
  ContentPattern();  // built once, before any connection needs it
  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ < 0) return false;
  // The zeroed port asks the kernel to choose one; getsockname below reads it back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listen_, kListenBacklog) != 0 ||
      getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listen_);
    listen_ = -1;
    return false;
  }
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void BenchWebServer::AcceptLoop() {
  while (!stopping_) {
    pollfd pfd{listen_, POLLIN, 0};
    if (poll(&pfd, 1, kAcceptPollMs) <= 0) continue;
    int client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      close(client);
      break;
    }
    // Registered and counted before the thread exists, so Stop cannot see a zero count while a
    // connection is about to be served.
    clients_.push_back(client);
    ++active_;
    // Detached: thousands of short connections come and go, and a finished joinable thread
    // would keep its stack until joined.
    std::thread([this, client] { Serve(client); }).detach();
  }
}

void BenchWebServer::Serve(int client) {
  // Holds whatever arrived beyond the current head, so requests sent back to back are answered in
  // turn.
  std::string pending;
  char buffer[kRequestHeadLimit];
  bool open = true;
  while (open) {
    size_t headEnd;
    while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
      if (pending.size() >= kRequestHeadLimit) {
        open = false;
        break;
      }
      ssize_t n = recv(client, buffer, sizeof(buffer), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        open = false;
        break;
      }
      pending.append(buffer, static_cast<size_t>(n));
    }
    if (!open) break;
    // Keeps the CRLF of the last header line, because ParseRequest looks for the Connection header
    // with a CRLF on both sides.
    std::string head = pending.substr(0, headEnd + 2);
    pending.erase(0, headEnd + 4);
    uint64_t size = 0;
    bool closeAfter = true;
    if (!ParseRequest(head, &size, &closeAfter)) {
      static const char kBadRequest[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      SendEverything(client, kBadRequest, sizeof(kBadRequest) - 1);
      break;
    }
    // Enough room: with a 12-digit size and "keep-alive" the header takes 113 characters.
    char header[160];
    int headerLength = std::snprintf(header, sizeof(header),
                                     "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                     "Content-Length: %llu\r\nConnection: %s\r\n\r\n",
                                     static_cast<unsigned long long>(size), closeAfter ? "close" : "keep-alive");
    open = SendEverything(client, header, static_cast<size_t>(headerLength)) && SendBody(client, size) && !closeAfter;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Closing and unregistering under one lock keeps Stop from shutting down a descriptor number
  // that has been closed and perhaps reused.
  close(client);
  clients_.erase(std::find(clients_.begin(), clients_.end(), client));
  // Notifying with the mutex held means Stop cannot wake and return while `idle_` is still in use
  // here.
  if (--active_ == 0) idle_.notify_all();
}

void BenchWebServer::Stop() {
  // Makes a repeated call harmless, such as the destructor's after an explicit Stop, and covers a
  // server that never started.
  if (listen_ < 0) return;
  stopping_ = true;
  // Joined before the close, so the loop never polls a closed descriptor, and no client is added
  // after this point.
  if (acceptThread_.joinable()) acceptThread_.join();
  close(listen_);
  listen_ = -1;
  std::unique_lock<std::mutex> lock(mutex_);
  // Wakes every connection thread from its recv or send; each closes its own socket.
  for (int client : clients_) shutdown(client, SHUT_RDWR);
  // Waiting releases the mutex, which the connection threads need in order to unregister.
  idle_.wait_for(lock, kStopWait, [this] { return active_ == 0; });
}
