// UDP ASSOCIATE: datagrams through Debian's ss-server and back, the packets the server
// receives (one per datagram, each with its own IV), replies, the sender filter and the
// TCP lifeline.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "crypto/cryptor.h"
#include "engine_fixture.h"

namespace {

// The TCP lifeline of an association and the UDP port the engine relays on.
struct Association {
  int lifeline = -1;
  uint16_t relayPort = 0;
};

// Asks for an association that accepts datagrams from filterPort (0: from anyone).
Association Associate(uint16_t socksPort, uint16_t filterPort = 0) {
  Association a;
  a.lifeline = ConnectLoopback(socksPort);
  if (a.lifeline < 0) return a;
  std::string request("\x05\x01\x00\x05\x03\x00\x01\x00\x00\x00\x00", 11);
  uint16_t port = htons(filterPort);
  request.append(reinterpret_cast<char*>(&port), 2);
  unsigned char reply[12];
  if (!SendAllBytes(a.lifeline, request.data(), request.size()) || ReceiveBytes(a.lifeline, reply, 12, 5000) != 12 ||
      reply[3] != 0x00 || reply[5] != 0x01 || reply[6] != 127)
    return a;
  uint16_t relay;
  std::memcpy(&relay, reply + 10, 2);
  a.relayPort = ntohs(relay);
  return a;
}

// RSV RSV FRAG, then ATYP 1, the IPv4 destination and its port, then the data.
std::string Datagram(uint32_t address, uint16_t port, const std::string& data, char frag = 0) {
  std::string datagram("\x00\x00", 2);
  datagram.push_back(frag);
  datagram.push_back('\x01');
  uint32_t a = htonl(address);
  uint16_t p = htons(port);
  datagram.append(reinterpret_cast<char*>(&a), 4);
  datagram.append(reinterpret_cast<char*>(&p), 2);
  return datagram + data;
}

void SendTo(int fd, uint16_t port, const std::string& bytes) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

// One datagram, or "" after the time-out; *from gets the sender.
std::string ReceiveDatagram(int fd, int timeoutMs, sockaddr_in* from = nullptr) {
  pollfd pfd{fd, POLLIN, 0};
  if (poll(&pfd, 1, timeoutMs) <= 0) return "";
  std::string buffer(65536, '\0');
  sockaddr_in sender{};
  socklen_t length = sizeof(sender);
  ssize_t n = recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sender), &length);
  if (from) *from = sender;
  buffer.resize(n > 0 ? n : 0);
  return buffer;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
  return hex;
}

class UdpThroughSsServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ss_.Start("aes-256-cfb", "udp secret", true));
    socksPort_ = StartEngineOnFreePort();
    ASSERT_NE(socksPort_, 0);
    SetSSServer("127.0.0.1", ss_.Port(), "udp secret", "aes-256-cfb", "origin", "", "plain", "", 0, 1);
  }
  void TearDown() override {
    StopEngineAndDrain();
    ss_.Stop();
  }
  SsServer ss_;
  UdpEchoServer echo_;
  uint16_t socksPort_ = 0;
};

TEST_F(UdpThroughSsServer, DatagramsOfEverySizeComeBack) {
  Association a = Associate(socksPort_);
  ASSERT_NE(a.relayPort, 0);
  uint16_t localPort = 0;
  int local = BindLoopbackUdp(&localPort);
  const std::string header = Datagram(0x7F000001, echo_.Port(), "");
  // Debian's ss-server forwards at most 2771 bytes of a datagram; the largest datagrams
  // are proven against a plain server below.
  for (size_t size : {size_t{1}, size_t{512}, size_t{1400}}) {
    const std::string data = RandomPayload(size, static_cast<uint32_t>(size));
    SendTo(local, a.relayPort, header + data);
    const std::string back = ReceiveDatagram(local, 5000);
    EXPECT_EQ(back.size(), header.size() + size) << size << " bytes";
    EXPECT_TRUE(back == header + data) << size << " bytes came back altered";
  }
  close(local);
  close(a.lifeline);
  EXPECT_TRUE(Eventually([] { return GetConnectionCount() == 0; }));
}

// The engine against a plain UDP socket playing the server, to see its packets.
class UdpPackets : public ::testing::Test {
 protected:
  void Start(const char* method, const char* protocol = "origin") {
    server_ = BindLoopbackUdp(&serverPort_);
    socksPort_ = StartEngineOnFreePort();
    ASSERT_NE(socksPort_, 0);
    SetSSServer("127.0.0.1", serverPort_, "udp secret", method, protocol, "", "plain", "", 0, 1);
  }
  void TearDown() override {
    StopEngineAndDrain();
    if (server_ >= 0) close(server_);
  }
  // An association whose first datagram ("q" for 10.0.0.1:53) has reached the server:
  // the local program's socket, and the engine's address as the server sees it. The
  // caller closes both sockets.
  struct Opened {
    Association association;
    int local = -1;
    sockaddr_in engineSide{};
  };
  bool OpenWithOneDatagram(Opened* opened) {
    opened->association = Associate(socksPort_);
    if (opened->association.relayPort == 0) return false;
    uint16_t localPort = 0;
    opened->local = BindLoopbackUdp(&localPort);
    SendTo(opened->local, opened->association.relayPort, Datagram(0x0A000001, 53, "q"));
    return !ReceiveDatagram(server_, 3000, &opened->engineSide).empty();
  }
  int server_ = -1;
  uint16_t serverPort_ = 0;
  uint16_t socksPort_ = 0;
};

TEST_F(UdpPackets, OnePacketPerDatagramWithoutTheSocksHeader) {
  Start("none");
  Association a = Associate(socksPort_);
  ASSERT_NE(a.relayPort, 0);
  uint16_t localPort = 0;
  int local = BindLoopbackUdp(&localPort);
  SendTo(local, a.relayPort, Datagram(0x0A000001, 53, "query"));
  EXPECT_EQ(Hex(ReceiveDatagram(server_, 3000)), "010a0000010035" + Hex("query"));
  // A fragment is forwarded like a whole datagram.
  SendTo(local, a.relayPort, Datagram(0x0A000001, 53, "frag", 1));
  EXPECT_EQ(Hex(ReceiveDatagram(server_, 3000)), "010a0000010035" + Hex("frag"));
  // Too short to carry an address: dropped, the association goes on.
  SendTo(local, a.relayPort, std::string("\x00\x00\x00", 3));
  SendTo(local, a.relayPort, Datagram(0x0A000001, 53, "after"));
  EXPECT_EQ(Hex(ReceiveDatagram(server_, 3000)), "010a0000010035" + Hex("after"));
  close(local);
  close(a.lifeline);
}

TEST_F(UdpPackets, EveryPacketCarriesItsOwnIV) {
  Start("aes-256-cfb");
  Association a = Associate(socksPort_);
  ASSERT_NE(a.relayPort, 0);
  uint16_t localPort = 0;
  int local = BindLoopbackUdp(&localPort);
  SendTo(local, a.relayPort, Datagram(0x0A000001, 53, "same"));
  SendTo(local, a.relayPort, Datagram(0x0A000001, 53, "same"));
  std::string first = ReceiveDatagram(server_, 3000), second = ReceiveDatagram(server_, 3000);
  ASSERT_EQ(first.size(), 16u + 7 + 4);
  ASSERT_EQ(second.size(), first.size());
  EXPECT_NE(first.substr(0, 16), second.substr(0, 16));
  for (const std::string& packet : {first, second}) {
    auto server = CreateCryptor("aes-256-cfb", "udp secret");
    uint8_t plain[64];
    int plainLength = 0;
    server->Decrypt(reinterpret_cast<const uint8_t*>(packet.data()), static_cast<int>(packet.size()), plain,
                    &plainLength);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(plain), plainLength)), "010a0000010035" + Hex("same"));
  }
  close(local);
  close(a.lifeline);
}

TEST_F(UdpPackets, TheLargestDatagramsTravelWholeBothWays) {
  Start("aes-256-cfb");
  Association a = Associate(socksPort_);
  ASSERT_NE(a.relayPort, 0);
  uint16_t localPort = 0;
  int local = BindLoopbackUdp(&localPort);
  const std::string data = RandomPayload(65000, 9);
  SendTo(local, a.relayPort, Datagram(0x0A000001, 53, data));
  sockaddr_in engineSide{};
  const std::string packet = ReceiveDatagram(server_, 3000, &engineSide);
  ASSERT_EQ(packet.size(), 16u + 7 + data.size());
  auto server = CreateCryptor("aes-256-cfb", "udp secret");
  std::string plain(packet.size(), '\0');
  int plainLength = 0;
  server->Decrypt(reinterpret_cast<const uint8_t*>(packet.data()), static_cast<int>(packet.size()),
                  reinterpret_cast<uint8_t*>(plain.data()), &plainLength);
  plain.resize(plainLength);
  EXPECT_TRUE(plain == Datagram(0x0A000001, 53, data).substr(3)) << "the packet does not decrypt to the datagram";

  std::string reply(plain.size() + 16, '\0');
  int replyLength = 0;
  server->Encrypt(reinterpret_cast<const uint8_t*>(plain.data()), static_cast<int>(plain.size()),
                  reinterpret_cast<uint8_t*>(reply.data()), &replyLength);
  sendto(server_, reply.data(), replyLength, 0, reinterpret_cast<sockaddr*>(&engineSide), sizeof(engineSide));
  const std::string back = ReceiveDatagram(local, 3000);
  EXPECT_EQ(back.size(), 3 + plain.size());
  EXPECT_TRUE(back == std::string(3, '\0') + plain) << "the reply was altered";
  close(local);
  close(a.lifeline);
}

TEST_F(UdpPackets, RepliesReachTheSenderWithTheSocksHeaderAndAreCounted) {
  Start("none");
  Opened o;
  ASSERT_TRUE(OpenWithOneDatagram(&o));
  const int32_t downloadBefore = GetDownloadTraffic();
  const std::string answer = std::string("\x01\x0a\x00\x00\x01\x00\x35", 7) + "answer";
  sendto(server_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&o.engineSide), sizeof(o.engineSide));
  EXPECT_EQ(Hex(ReceiveDatagram(o.local, 3000)), "000000" + Hex(answer));
  EXPECT_EQ(GetDownloadTraffic() - downloadBefore, static_cast<int32_t>(answer.size() + 3));
  close(o.local);
  close(o.association.lifeline);
}

TEST_F(UdpPackets, ADatagramFromAnotherPortEndsTheAssociation) {
  Start("none");
  uint16_t allowedPort = 0, otherPort = 0;
  int allowed = BindLoopbackUdp(&allowedPort);
  int other = BindLoopbackUdp(&otherPort);
  Association a = Associate(socksPort_, allowedPort);
  ASSERT_NE(a.relayPort, 0);
  SendTo(allowed, a.relayPort, Datagram(0x0A000001, 53, "ok"));
  EXPECT_FALSE(ReceiveDatagram(server_, 3000).empty());
  SendTo(other, a.relayPort, Datagram(0x0A000001, 53, "intruder"));
  EXPECT_TRUE(WaitForClose(a.lifeline, 3000));
  EXPECT_EQ(ReceiveDatagram(server_, 300), "");
  close(allowed);
  close(other);
  close(a.lifeline);
}

TEST_F(UdpPackets, ClosingTheLifelineEndsTheAssociation) {
  Start("none");
  Association a = Associate(socksPort_);
  ASSERT_NE(a.relayPort, 0);
  EXPECT_EQ(GetConnectionCount(), 1u);
  close(a.lifeline);
  EXPECT_TRUE(Eventually([] { return GetConnectionCount() == 0; }));
  uint16_t localPort = 0;
  int local = BindLoopbackUdp(&localPort);
  SendTo(local, a.relayPort, Datagram(0x0A000001, 53, "late"));
  EXPECT_EQ(ReceiveDatagram(server_, 300), "");
  close(local);
}

// A reply encrypted with the right key whose protocol HMAC is wrong.
std::string WrongHmacReply() {
  return EncryptPacket("aes-256-cfb", "udp secret", std::string("\x01\x0a\x00\x00\x01\x00\x35", 7) + "answer" + "hmac");
}

// Shorter than the cipher's IV.
std::string ShortReply() { return "short"; }

// A packet from the server that the cipher or protocol rejects ends the association: the
// server's socket is connected, so such a packet means settings the two sides do not share,
// and replies must not vanish while the association looks alive. The packets are built when
// the test runs, not while the program starts.
struct RejectedReply {
  const char* name;
  std::string (*packet)();  // what the server sends back
};

class UdpRejectedReplies : public UdpPackets, public ::testing::WithParamInterface<RejectedReply> {};

TEST_P(UdpRejectedReplies, EndTheAssociation) {
  Start("aes-256-cfb", "auth_aes128_md5");
  Opened o;
  ASSERT_TRUE(OpenWithOneDatagram(&o));
  const std::string packet = GetParam().packet();
  sendto(server_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&o.engineSide), sizeof(o.engineSide));
  EXPECT_TRUE(WaitForClose(o.association.lifeline, 3000));
  EXPECT_EQ(ReceiveDatagram(o.local, 300), "");
  close(o.local);
  close(o.association.lifeline);
}

INSTANTIATE_TEST_SUITE_P(Packets, UdpRejectedReplies,
                         ::testing::Values(RejectedReply{"ShorterThanTheIV", ShortReply},
                                           RejectedReply{"WrongHmac", WrongHmacReply}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
