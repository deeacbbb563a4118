#pragma once
// The client side of the UDP gateway framing, for udpgw-client and the engine's tests:
// a SOCKS 5 CONNECT to the gateway address 127.0.0.1:7300 through the engine, frames out
// (length LE, flags, connection id LE, address, port BE, data) and reply frames in.
// Header-only and free of engine code, so that it checks the engine from outside.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

namespace udpgw {

constexpr uint8_t kFlagKeepAlive = 0x01;
constexpr uint8_t kFlagRebind = 0x02;
constexpr uint8_t kFlagIpv6 = 0x08;
constexpr uint16_t kGatewayPort = 7300;

// A frame: `address` holds 4 (IPv4) or 16 (IPv6, with kFlagIpv6 in flags) raw bytes in
// network order; the port is in host order here and big-endian on the wire.
struct Frame {
  uint8_t flags = 0;
  uint16_t connectionId = 0;
  std::string address;
  uint16_t port = 0;
  std::string data;
};

inline std::string EncodeFrame(const Frame& frame) {
  std::string body;
  body.push_back(static_cast<char>(frame.flags));
  body.push_back(static_cast<char>(frame.connectionId & 0xFF));
  body.push_back(static_cast<char>(frame.connectionId >> 8));
  body += frame.address;
  body.push_back(static_cast<char>(frame.port >> 8));
  body.push_back(static_cast<char>(frame.port & 0xFF));
  body += frame.data;
  std::string bytes;
  bytes.push_back(static_cast<char>(body.size() & 0xFF));
  bytes.push_back(static_cast<char>((body.size() >> 8) & 0xFF));
  return bytes + body;
}

// Parses a reply frame body (the bytes after the length field); false when it is too
// short for its address and port.
inline bool DecodeFrame(const std::string& body, Frame* frame) {
  if (body.size() < 3) return false;
  frame->flags = static_cast<uint8_t>(body[0]);
  frame->connectionId = static_cast<uint16_t>(static_cast<uint8_t>(body[1]) | (static_cast<uint8_t>(body[2]) << 8));
  const size_t addressLength = (frame->flags & kFlagIpv6) ? 16 : 4;
  if (body.size() < 3 + addressLength + 2) return false;
  frame->address = body.substr(3, addressLength);
  frame->port = static_cast<uint16_t>((static_cast<uint8_t>(body[3 + addressLength]) << 8) |
                                      static_cast<uint8_t>(body[4 + addressLength]));
  frame->data = body.substr(5 + addressLength);
  return true;
}

// Raw address bytes of a numeric IPv4 or IPv6 text; "" when it is neither.
inline std::string AddressBytes(const std::string& text, bool* ipv6) {
  uint8_t bytes[16];
  if (inet_pton(AF_INET, text.c_str(), bytes) == 1) {
    *ipv6 = false;
    return std::string(reinterpret_cast<char*>(bytes), 4);
  }
  if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
    *ipv6 = true;
    return std::string(reinterpret_cast<char*>(bytes), 16);
  }
  return "";
}

inline std::string AddressText(const std::string& bytes) {
  char text[INET6_ADDRSTRLEN] = {};
  if (bytes.size() == 4 || bytes.size() == 16)
    inet_ntop(bytes.size() == 4 ? AF_INET : AF_INET6, bytes.data(), text, sizeof(text));
  return text;
}

class Client {
 public:
  Client() = default;
  ~Client() { Close(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // SOCKS 5 CONNECT to 127.0.0.1:7300 through the SOCKS service on 127.0.0.1:socksPort.
  // True when the reply says success; SocksReply() holds the reply bytes either way.
  bool Connect(uint16_t socksPort, int timeoutMs = 5000) {
    Close();
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(socksPort);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return false;
    const uint8_t request[] = {
        0x05, 0x01, 0x00, 0x05, 0x01, 0x00, 0x01, 127, 0, 0, 1, kGatewayPort >> 8, kGatewayPort & 0xFF};
    if (!SendAll(std::string(reinterpret_cast<const char*>(request), sizeof(request)))) return false;
    socksReply_.clear();
    std::string method, reply;
    if (!ReceiveExact(&method, 2, timeoutMs) || method != std::string("\x05\x00", 2)) return false;
    // A refusal may close the connection after fewer bytes; keep what came.
    bool complete = ReceiveExact(&reply, 10, timeoutMs);
    socksReply_ = reply;
    return complete && reply[1] == 0x00;
  }

  const std::string& SocksReply() const { return socksReply_; }
  int Socket() const { return fd_; }

  bool Send(const Frame& frame) { return SendAll(EncodeFrame(frame)); }
  bool SendRaw(const std::string& bytes) { return SendAll(bytes); }

  // The next reply frame, whole (length field included) in *raw when given; false after
  // the time-out or when the gateway closed the connection.
  bool Receive(Frame* frame, int timeoutMs, std::string* raw = nullptr) {
    std::string length, body;
    if (!ReceiveExact(&length, 2, timeoutMs)) return false;
    const size_t bodyLength = static_cast<uint8_t>(length[0]) | (static_cast<uint8_t>(length[1]) << 8);
    if (!ReceiveExact(&body, bodyLength, timeoutMs)) return false;
    if (raw) *raw = length + body;
    return DecodeFrame(body, frame);
  }

  // True when the gateway closed the connection within the time-out.
  bool WaitForClose(int timeoutMs) {
    std::string ignored;
    while (ReceiveExact(&ignored, 1, timeoutMs)) ignored.clear();
    return closed_;
  }

  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    closed_ = false;
  }

 private:
  bool SendAll(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  bool ReceiveExact(std::string* out, size_t length, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out->size() < length) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return false;
      char buffer[65536];
      ssize_t n = recv(fd_, buffer, std::min(sizeof(buffer), length - out->size()), 0);
      if (n <= 0) {
        closed_ = true;
        return false;
      }
      out->append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  int fd_ = -1;
  bool closed_ = false;
  std::string socksReply_;
};

}  // namespace udpgw
