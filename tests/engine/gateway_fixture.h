#pragma once
// The engine's UDP gateway against a plain loopback UDP socket playing the server with
// method "none", origin and plain: every packet the gateway sends arrives as it is
// (ATYP, address, port, data), and replies are written by hand. A TCP listener on the
// server's port shows that the gateway never opens a TCP connection to the server.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "engine_fixture.h"
#include "net/gateway_clock.h"
#include "tools/udpgw-client/udpgw_client.h"

namespace gateway_test {

inline std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
  return hex;
}

inline std::string Bytes(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

inline std::string Ipv4(uint32_t hostOrder) {
  uint32_t network = htonl(hostOrder);
  return std::string(reinterpret_cast<char*>(&network), 4);
}

inline udpgw::Frame FrameTo(uint16_t connectionId, uint32_t address, uint16_t port, const std::string& data,
                            uint8_t flags = 0) {
  udpgw::Frame frame;
  frame.flags = flags;
  frame.connectionId = connectionId;
  frame.address = Ipv4(address);
  frame.port = port;
  frame.data = data;
  return frame;
}

// The fake clock of the gateway, in seconds since 1970.
inline std::atomic<int64_t> fakeNow{1700000000};
inline int64_t FakeClock() { return fakeNow.load(); }

struct Packet {
  std::string bytes;
  sockaddr_in sender{};
};

class GatewayAgainstPlainServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A port free for both UDP and TCP: the UDP one is chosen by the system and may be
    // taken for TCP, so a few are tried.
    for (int attempt = 0; attempt < 20 && tcpServer_ < 0; ++attempt) {
      if (server_ >= 0) close(server_);
      server_ = BindLoopbackUdp(&serverPort_);
      ASSERT_GE(server_, 0);
      tcpServer_ = ListenTcp(serverPort_);
    }
    ASSERT_GE(tcpServer_, 0);
    socksPort_ = StartEngineOnFreePort();
    ASSERT_NE(socksPort_, 0);
    SetSSServer("127.0.0.1", serverPort_, "pw", "none", "origin", "", "plain", "", 0, 1);
  }
  void TearDown() override {
    StopEngineAndDrain();
    SetGatewayClock(nullptr);
    close(server_);
    close(tcpServer_);
  }

  // The next packet the server receives, or an empty one after the time-out.
  Packet NextPacket(int timeoutMs = 3000) {
    Packet packet;
    pollfd p{server_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return packet;
    std::string buffer(65536, '\0');
    socklen_t length = sizeof(packet.sender);
    ssize_t n =
        recvfrom(server_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&packet.sender), &length);
    buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
    packet.bytes = buffer;
    return packet;
  }

  void ReplyTo(const sockaddr_in& to, const std::string& bytes, int from = -1) {
    sendto(from >= 0 ? from : server_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
           sizeof(to));
  }

  static int ListenTcp(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 4) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  bool TcpConnectionPending() {
    pollfd p{tcpServer_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }

  int server_ = -1;
  int tcpServer_ = -1;
  uint16_t serverPort_ = 0;
  uint16_t socksPort_ = 0;
};

}  // namespace gateway_test
