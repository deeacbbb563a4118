#include "bench_http_client.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench_web_server.h"
#include "support/loopback.h"

namespace {

constexpr size_t kReadBufferBytes = 256 * 1024;
constexpr size_t kHeadLimit = 8192;

// One recv, waiting at most timeoutMs; > 0 bytes, 0 at end of stream, -1 on error or time-out.
ssize_t ReceiveSome(int fd, uint8_t* buffer, size_t capacity, int timeoutMs) {
  for (;;) {
    pollfd pfd{fd, POLLIN, 0};
    int ready = poll(&pfd, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return -1;
    ssize_t n = recv(fd, buffer, capacity, 0);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

// Compares received body bytes with the pattern at their offset in the body.
bool MatchesPattern(const uint8_t* data, size_t length, uint64_t offset) {
  const uint8_t* pattern = ContentPattern();
  while (length > 0) {
    size_t at = static_cast<size_t>(offset % kContentPatternBytes);
    size_t run = std::min(length, kContentPatternBytes - at);
    if (std::memcmp(data, pattern + at, run) != 0) return false;
    data += run;
    length -= run;
    offset += run;
  }
  return true;
}

bool ParseContentLength(const std::string& head, uint64_t* length) {
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  static const char kKey[] = "\r\ncontent-length: ";
  auto at = lower.find(kKey);
  if (at == std::string::npos) return false;
  at += sizeof(kKey) - 1;
  auto end = lower.find("\r\n", at);
  std::string number = lower.substr(at, end - at);
  if (number.empty() || number.size() > 19 || number.find_first_not_of("0123456789") != std::string::npos) return false;
  *length = std::stoull(number);
  return true;
}

// Whether the status line says 200 in either version: HTTP/1.0 clients get their answers
// with either, as web servers such as nginx answer them in HTTP/1.1.
bool IsOk(const std::string& head) {
  return head.rfind("HTTP/1.1 200 ", 0) == 0 || head.rfind("HTTP/1.0 200 ", 0) == 0;
}

// Sends the request, then reads the answer to `GET /bytes/size`: the head, then the body,
// checking every byte. With `toClose` the answer ends only when the server closes the
// connection, and a byte beyond the announced length makes it not intact.
FetchResult Fetch(int fd, const std::string& request, uint64_t size, bool toClose, int timeoutMs) {
  FetchResult result;
  if (!SendAllBytes(fd, request.data(), request.size())) {
    result.error = "request not sent";
    return result;
  }

  static thread_local std::vector<uint8_t> buffer(kReadBufferBytes);
  std::string head;
  size_t headEnd = std::string::npos;
  while (headEnd == std::string::npos) {
    ssize_t n = ReceiveSome(fd, buffer.data(), std::min(buffer.size(), kHeadLimit), timeoutMs);
    if (n <= 0) {
      result.error = n == 0 ? "closed before the answer's head" : "no answer head in time";
      return result;
    }
    head.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(n));
    headEnd = head.find("\r\n\r\n");
    if (headEnd == std::string::npos && head.size() > kHeadLimit) {
      result.error = "answer head too long";
      return result;
    }
  }
  uint64_t announced = 0;
  if (!IsOk(head) || !ParseContentLength(head.substr(0, headEnd + 2), &announced) || announced != size) {
    result.error = "unexpected answer head: " + head.substr(0, head.find("\r\n"));
    return result;
  }
  // Body bytes that came with the head.
  std::string early = head.substr(headEnd + 4);
  if (early.size() > size || !MatchesPattern(reinterpret_cast<const uint8_t*>(early.data()), early.size(), 0)) {
    result.error = early.size() > size ? "more body bytes than announced" : "body differs from what was served";
    return result;
  }
  result.bodyBytes = early.size();
  while (result.bodyBytes < size) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - result.bodyBytes));
    ssize_t n = ReceiveSome(fd, buffer.data(), want, timeoutMs);
    if (n <= 0) {
      result.error = n == 0 ? "closed before the end of the body" : "body stalled";
      return result;
    }
    if (!MatchesPattern(buffer.data(), static_cast<size_t>(n), result.bodyBytes)) {
      result.error = "body differs from what was served at offset " + std::to_string(result.bodyBytes);
      return result;
    }
    result.bodyBytes += static_cast<uint64_t>(n);
  }
  if (toClose) {
    ssize_t n = ReceiveSome(fd, buffer.data(), buffer.size(), timeoutMs);
    if (n != 0) {
      result.error = n > 0 ? "more body bytes than announced" : "no close after the body (time-out or reset)";
      return result;
    }
  }
  result.intact = true;
  return result;
}

}  // namespace

int OpenWebConnection(uint16_t socksPort, uint16_t webPort) {
  return socksPort ? Socks5Connect(socksPort, "127.0.0.1", webPort) : ConnectLoopback(webPort);
}

FetchResult FetchBytes(int fd, uint64_t size, bool closeAfter, int timeoutMs, const std::string& origin) {
  return Fetch(fd,
               "GET " + origin + "/bytes/" + std::to_string(size) +
                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: " + (closeAfter ? "close" : "keep-alive") + "\r\n\r\n",
               size, false, timeoutMs);
}

FetchResult FetchBytesToClose(int fd, uint64_t size, int timeoutMs) {
  return Fetch(fd, "GET /bytes/" + std::to_string(size) + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n", size, true,
               timeoutMs);
}
