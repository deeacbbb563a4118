// The SOCKS server side, byte by byte: every request form with the reply it gets (or the
// silent close), and the address header the server then receives. The server here is a
// plain loopback listener and the method "none", so the header arrives as it is.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

std::string Bytes(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    if (hex[i] == ' ') {
      --i;
      continue;
    }
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Plays the server: accepts the engine's connection and reads what arrives first.
class RecordingServer {
 public:
  RecordingServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    listen(fd_, 16);
    port_ = ntohs(address.sin_port);
  }
  ~RecordingServer() { close(fd_); }
  uint16_t Port() const { return port_; }
  // The first `length` bytes of the next connection, or "" when none comes.
  std::string FirstBytes(size_t length) {
    pollfd pfd{fd_, POLLIN, 0};
    if (poll(&pfd, 1, 5000) <= 0) return "";
    int connection = accept(fd_, nullptr, nullptr);
    std::string bytes(length, '\0');
    bytes.resize(ReceiveBytes(connection, bytes.data(), length, 5000));
    close(connection);
    return bytes;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

struct HandshakeCase {
  const char* name;
  std::vector<std::string> segments;  // hex, sent one after the other
  std::string reply;                  // hex of the exact reply
  size_t replyCompare;                // bytes of the reply to compare (the rest varies)
  bool closedAfter;                   // the engine closes the connection after the reply
  std::string header;                 // hex of the address header the server receives
};

void PrintTo(const HandshakeCase& c, std::ostream* out) { *out << c.name; }

const std::string kDomain200(200, 'a');

std::vector<HandshakeCase> Cases() {
  return {
      {"Socks5NoAuthentication", {"050100"}, "0500", 2, false, ""},
      {"Socks5UserPasswordOnly", {"050102"}, "05ff", 2, true, ""},
      // The service picks "no authentication" wherever the list offers it (curl offers
      // GSSAPI beside it), and reads the whole list before the request.
      {"Socks5NoAuthenticationBesideGssapi",
       {"05020001", "050100010a0102030050"},
       "0500"
       "05000001",
       6,
       false,
       "010a0102030050"},
      {"Socks5NoAuthenticationAfterOtherMethods",
       {"0503800200"
        "050100010a0102030050"},
       "0500"
       "05000001",
       6,
       false,
       "010a0102030050"},
      {"Socks5NoAcceptableMethod", {"05020102"}, "05ff", 2, true, ""},
      {"Socks5NoMethods", {"0500"}, "05ff", 2, true, ""},
      {"Socks5ConnectIpv4",
       {"050100", "050100010a0102030050"},
       "0500"
       "05000001",
       6,
       false,
       "010a0102030050"},
      {"Socks5ConnectHostName",
       {"050100", "0501000309" + Hex("localhost") + "1f90"},
       "0500"
       "05000001",
       6,
       false,
       "0309" + Hex("localhost") + "1f90"},
      {"Socks5HostName200",
       {"050100", "05010003c8" + Hex(kDomain200) + "0050"},
       "0500"
       "05000001",
       6,
       false,
       "03c8" + Hex(kDomain200) + "0050"},
      {"Socks5Ipv6Refused",
       {"050100",
        "0501000400000000000000000000000000000001"
        "0050"},
       "0500"
       "05080001000000000000",
       12,
       true,
       ""},
      {"Socks5Command4Closed", {"050100", "050400010a0102030050"}, "0500", 2, true, ""},
      {"Socks5ConnectToZeroAddressClosed", {"050100", "05010001000000000050"}, "0500", 2, true, ""},
      {"Socks5ConnectToZeroPortClosed", {"050100", "050100010a0102030000"}, "0500", 2, true, ""},
      {"Socks5EmptyHostNameClosed", {"050100", "0501000300"}, "0500", 2, true, ""},
      // The association's UDP port is bound on loopback; its port number varies.
      {"Socks5UdpAssociateBindsLoopback",
       {"050100", "05030001000000000000"},
       "0500"
       "050000017f000001",
       8,
       false,
       ""},
      // The gateway is served by the engine itself: the reply carries the local address
      // of the SOCKS connection (its port varies); the gateway tests show that no TCP
      // connection to the server is made.
      {"Socks5GatewayAnsweredLocally",
       {"050100", "050100017f0000011c84"},
       "0500"
       "050000017f000001",
       10,
       false,
       ""},
      {"Socks5PortNextToGatewayGoesToServer",
       {"050100", "050100017f0000011c85"},
       "0500"
       "05000001",
       6,
       false,
       "017f0000011c85"},
      {"Socks5RequestSplitByteByByte",
       {"05", "01", "00", "05", "01", "00", "01", "0a01", "0203", "00", "50"},
       "0500"
       "05000001",
       6,
       false,
       "010a0102030050"},
      {"Socks4Connect",
       {"0401005009080706"
        "7573657200"},
       "005a",
       2,
       false,
       "01090807060050"},
      {"Socks4aConnect",
       {"040100500000000100" + Hex("example.org") + "00"},
       "005a",
       2,
       false,
       "030b" + Hex("example.org") + "0050"},
      {"Socks4UserIdTooLong", {"040100500a010203" + Hex(std::string(300, 'u'))}, "005b000000000000", 8, true, ""},
      {"Socks4ZeroAddressClosed", {"040100500000000000"}, "", 0, true, ""},
      {"Socks4UnknownCommandClosed", {"040300500a01020300"}, "", 0, true, ""},
      {"Socks4GatewayAnsweredLocally", {"04011c847f00000100"}, "005a", 2, false, ""},
      {"HttpRequestClosedSilently", {Hex("GET / HTTP/1.1\r\n\r\n")}, "", 0, true, ""},
      // A program that sends its first data with the request, in one write: the handshake
      // takes its own bytes and no more, and the data follows the header to the server.
      {"Socks5RequestAndDataInOneWrite",
       {"050100"
        "050100010a0102030050" +
        Hex("hello")},
       "0500"
       "05000001",
       6,
       false,
       "010a0102030050" + Hex("hello")},
      {"Socks5NamedRequestAndDataInOneWrite",
       {"05020002"
        "050100030b" +
        Hex("example.org") + "01bb" + Hex("early bytes")},
       "0500"
       "05000001",
       6,
       false,
       "030b" + Hex("example.org") + "01bb" + Hex("early bytes")},
      {"Socks4ConnectAndDataInOneWrite",
       {"0401005009080706"
        "7573657200" +
        Hex("hello")},
       "005a",
       2,
       false,
       "01090807060050" + Hex("hello")},
  };
}

class SocksHandshake : public ::testing::TestWithParam<HandshakeCase> {
 protected:
  void SetUp() override {
    socksPort_ = StartEngineOnFreePort();
    ASSERT_NE(socksPort_, 0);
    SetSSServer("127.0.0.1", server_.Port(), "pw", "none", "origin", "", "plain", "", 0, 1);
  }
  void TearDown() override { StopEngineAndDrain(); }
  RecordingServer server_;
  uint16_t socksPort_ = 0;
};

TEST_P(SocksHandshake, RepliesExactly) {
  const HandshakeCase& c = GetParam();
  int fd = ConnectLoopback(socksPort_);
  ASSERT_GE(fd, 0);
  for (const std::string& segment : c.segments) {
    std::string bytes = Bytes(segment);
    ASSERT_TRUE(SendAllBytes(fd, bytes.data(), bytes.size()));
    if (c.segments.size() > 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::string expected = Bytes(c.reply);
  std::string reply(expected.size(), '\0');
  reply.resize(ReceiveBytes(fd, reply.data(), reply.size(), 3000));
  EXPECT_EQ(Hex(reply.substr(0, c.replyCompare)), Hex(expected.substr(0, c.replyCompare)));
  if (c.closedAfter) {
    EXPECT_TRUE(WaitForClose(fd, 3000)) << "connection left open";
  }
  if (!c.header.empty()) {
    EXPECT_EQ(Hex(server_.FirstBytes(Bytes(c.header).size())), c.header);
  }
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(Requests, SocksHandshake, ::testing::ValuesIn(Cases()),
                         [](const auto& param) { return std::string(param.param.name); });

class SocksService : public SocksHandshake {};

TEST_F(SocksService, SilentClientIsDisconnectedWithoutReply) {
  int fd = ConnectLoopback(socksPort_);
  ASSERT_GE(fd, 0);
  std::string received = ReceiveUntilClose(fd, 8000);
  EXPECT_EQ(received, "");
  close(fd);
}

TEST_F(SocksService, SilentClientAfterMethodSelectionIsDisconnected) {
  int fd = ConnectLoopback(socksPort_);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendAllBytes(fd, "\x05\x01\x00", 3));
  EXPECT_EQ(Hex(ReceiveUntilClose(fd, 8000)), "0500");
  close(fd);
}

TEST_F(SocksService, DataFollowsTheHeaderToTheServer) {
  int fd = ConnectLoopback(socksPort_);
  ASSERT_GE(fd, 0);
  std::string request = Bytes(
      "050100"
      "050100010a0102030050");
  ASSERT_TRUE(SendAllBytes(fd, request.data(), request.size()));
  char reply[12];
  ASSERT_EQ(ReceiveBytes(fd, reply, 12, 3000), 12u);
  ASSERT_TRUE(SendAllBytes(fd, "hello", 5));
  EXPECT_EQ(Hex(server_.FirstBytes(12)), "010a0102030050" + Hex("hello"));
  close(fd);
}

// BIND: the engine listens for the peer named in the request and relays plain bytes.
struct BindReply {
  uint32_t address;
  uint16_t port;
};

BindReply ReadSocks5BindReply(int fd) {
  unsigned char reply[10] = {};
  if (ReceiveBytes(fd, reply, 10, 5000) != 10 || reply[1] != 0) return {0, 0};
  BindReply parsed;
  std::memcpy(&parsed.address, reply + 4, 4);
  std::memcpy(&parsed.port, reply + 8, 2);
  return parsed;
}

TEST_F(SocksService, Socks5BindRelaysThePeerPlainly) {
  // A real cipher: its IV and keystream would show if either direction went through it.
  SetSSServer("127.0.0.1", server_.Port(), "pw", "aes-256-cfb", "origin", "", "plain", "", 0, 1);
  int fd = ConnectLoopback(socksPort_);
  ASSERT_GE(fd, 0);
  std::string request = Bytes(
      "050100"
      "050200017f0000010000");
  ASSERT_TRUE(SendAllBytes(fd, request.data(), request.size()));
  char method[2];
  ASSERT_EQ(ReceiveBytes(fd, method, 2, 3000), 2u);
  BindReply listening = ReadSocks5BindReply(fd);
  ASSERT_NE(listening.port, 0);
  int peer = ConnectLoopback(ntohs(listening.port));
  ASSERT_GE(peer, 0);
  BindReply accepted = ReadSocks5BindReply(fd);
  EXPECT_EQ(ntohl(accepted.address), 0x7F000001u);
  ASSERT_TRUE(SendAllBytes(peer, "from peer", 9));
  char buffer[9];
  ASSERT_EQ(ReceiveBytes(fd, buffer, 9, 3000), 9u);
  EXPECT_EQ(std::string(buffer, 9), "from peer");
  ASSERT_TRUE(SendAllBytes(fd, "to peer!!", 9));
  ASSERT_EQ(ReceiveBytes(peer, buffer, 9, 3000), 9u);
  EXPECT_EQ(std::string(buffer, 9), "to peer!!");
  close(peer);
  close(fd);
}

TEST_F(SocksService, Socks4BindTurnsAwayOtherPeers) {
  int fd = ConnectLoopback(socksPort_);
  ASSERT_GE(fd, 0);
  // The request expects its peer at 192.0.2.1 (a documentation address nobody has).
  std::string request = Bytes("04020050c000020100");
  ASSERT_TRUE(SendAllBytes(fd, request.data(), request.size()));
  unsigned char reply[8];
  ASSERT_EQ(ReceiveBytes(fd, reply, 8, 3000), 8u);
  EXPECT_EQ(reply[1], 90);
  uint16_t port;
  std::memcpy(&port, reply + 2, 2);
  int stranger = ConnectLoopback(ntohs(port));
  ASSERT_GE(stranger, 0);
  EXPECT_TRUE(WaitForClose(stranger, 3000));
  close(stranger);
  // The wait goes on: no second reply has come.
  pollfd pfd{fd, POLLIN, 0};
  EXPECT_EQ(poll(&pfd, 1, 300), 0);
  // Until the local program goes away: then the wait ends with it.
  close(fd);
  EXPECT_TRUE(Eventually([] { return GetConnectionCount() == 0; }, std::chrono::seconds(3)));
}

}  // namespace
