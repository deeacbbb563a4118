// The UDP gateway against a plain UDP socket playing the server: the CONNECT answer, the
// packets that frames become, channels per connection id and destination, reply frames,
// the idle rule under a fake clock, the connection count and refusals.

#include <chrono>
#include <thread>
#include <vector>

#include "core/name_cache.h"
#include "gateway_fixture.h"

namespace gateway_test {
namespace {

const std::string kIpv6Loopback = "00000000000000000000000000000001";

// Every case ends with this frame, so the packets before it show exactly what the
// frames of the case produced.
const udpgw::Frame kMarker = FrameTo(9, 0x0A090909, 9999, "marker");
const std::string kMarkerPacket = "010a090909270f" + Hex("marker");

TEST_F(GatewayAgainstPlainServer, ConnectIsAnsweredLocallyWithoutTouchingTheServer) {
  udpgw::Client client;
  ASSERT_TRUE(client.Connect(socksPort_));
  // The local address of the SOCKS connection: the engine's own listening address.
  const char port[2] = {static_cast<char>(socksPort_ >> 8), static_cast<char>(socksPort_ & 0xFF)};
  EXPECT_EQ(Hex(client.SocksReply()), "050000017f000001" + Hex(std::string(port, 2)));
  ASSERT_TRUE(client.Send(kMarker));
  EXPECT_EQ(Hex(NextPacket().bytes), kMarkerPacket);
  EXPECT_FALSE(TcpConnectionPending()) << "the gateway connected to the server over TCP";
}

struct FramesCase {
  const char* name;
  std::vector<std::string> segments;  // raw bytes, written one after the other
  std::vector<std::string> packets;   // hex of the packets the server receives first
};

void PrintTo(const FramesCase& c, std::ostream* out) { *out << c.name; }

std::string Raw(const std::string& hexBody) {
  const std::string body = Bytes(hexBody);
  std::string frame;
  frame.push_back(static_cast<char>(body.size() & 0xFF));
  frame.push_back(static_cast<char>(body.size() >> 8));
  return frame + body;
}

std::vector<FramesCase> FramesCases() {
  const std::string ipv4 = udpgw::EncodeFrame(FrameTo(1, 0x0A000001, 53, "query"));
  std::string ipv6Address = Bytes(kIpv6Loopback);
  udpgw::Frame v6 = FrameTo(2, 0, 53, "query", udpgw::kFlagIpv6);
  v6.address = ipv6Address;
  // The longest frame the length field allows; its datagram is too large for UDP, so it
  // is dropped and the stream goes on.
  const std::string longest = udpgw::EncodeFrame(FrameTo(3, 0x0A000001, 53, std::string(0xFFFF - 9, 'x')));
  return {
      {"Ipv4FrameBecomesAtyp1", {ipv4}, {"010a0000010035" + Hex("query")}},
      {"Ipv6FlagBecomesAtyp4", {udpgw::EncodeFrame(v6)}, {"04" + kIpv6Loopback + "0035" + Hex("query")}},
      {"KeepAliveIgnored", {udpgw::EncodeFrame(FrameTo(1, 0x0A000001, 53, "ka", udpgw::kFlagKeepAlive))}, {}},
      {"InvalidFramesSkipped",
       {Raw(""), Raw("000100"), Raw("0001000a00000100"), Raw("080100" + kIpv6Loopback + "00"), ipv4},
       {"010a0000010035" + Hex("query")}},
      {"FrameSplitIntoPieces",
       {ipv4.substr(0, 1), ipv4.substr(1, 4), ipv4.substr(5)},
       {"010a0000010035" + Hex("query")}},
      {"TwoFramesInOneSegment", {ipv4 + ipv4}, {"010a0000010035" + Hex("query"), "010a0000010035" + Hex("query")}},
      {"LongestFrameDropped", {longest}, {}},
  };
}

class GatewayFrames : public GatewayAgainstPlainServer, public ::testing::WithParamInterface<FramesCase> {};

TEST_P(GatewayFrames, ReachTheServerAsShadowsocksPackets) {
  const FramesCase& c = GetParam();
  udpgw::Client client;
  ASSERT_TRUE(client.Connect(socksPort_));
  for (const std::string& segment : c.segments) {
    ASSERT_TRUE(client.SendRaw(segment));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(client.Send(kMarker));
  for (const std::string& expected : c.packets) EXPECT_EQ(Hex(NextPacket().bytes), expected);
  EXPECT_EQ(Hex(NextPacket().bytes), kMarkerPacket);
}

INSTANTIATE_TEST_SUITE_P(Frames, GatewayFrames, ::testing::ValuesIn(FramesCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(GatewayAgainstPlainServer, ChannelsFollowConnectionIdAndDestination) {
  struct Step {
    uint16_t id;
    uint32_t address;
    uint8_t flags;
    bool sameSocket;  // as the previous packet of this id
    uint64_t connections;
  };
  const uint32_t a = 0x0A000001, b = 0x0A000002;
  const Step steps[] = {
      {1, a, 0, false, 2},                   // first frame of id 1 opens a channel
      {1, a, 0, true, 2},                    // same id and destination: same channel
      {1, b, 0, false, 2},                   // another destination: reopened
      {1, b, udpgw::kFlagRebind, false, 2},  // rebind: reopened
      {2, b, 0, false, 3},                   // another id: a channel of its own
      {1, b, 0, true, 3},                    // id 1 unchanged by id 2
  };
  udpgw::Client client;
  ASSERT_TRUE(client.Connect(socksPort_));
  EXPECT_EQ(GetConnectionCount(), 1u);
  uint16_t lastPort[3] = {};
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    ASSERT_TRUE(client.Send(FrameTo(s.id, s.address, 53, "step", s.flags)));
    Packet packet = NextPacket();
    ASSERT_FALSE(packet.bytes.empty()) << "step " << i;
    const uint16_t port = ntohs(packet.sender.sin_port);
    if (lastPort[s.id] != 0) {
      EXPECT_EQ(port == lastPort[s.id], s.sameSocket) << "step " << i;
    }
    lastPort[s.id] = port;
    EXPECT_EQ(GetConnectionCount(), s.connections) << "step " << i;
  }
  client.Close();
  EXPECT_TRUE(Eventually([] { return GetConnectionCount() == 0; }));
}

TEST_F(GatewayAgainstPlainServer, DisablingTheEngineEndsTheGateway) {
  udpgw::Client client;
  ASSERT_TRUE(client.Connect(socksPort_));
  ASSERT_TRUE(client.Send(FrameTo(1, 0x0A000001, 53, "x")));
  ASSERT_TRUE(client.Send(FrameTo(2, 0x0A000001, 53, "y")));
  ASSERT_FALSE(NextPacket().bytes.empty());
  ASSERT_FALSE(NextPacket().bytes.empty());
  EXPECT_EQ(GetConnectionCount(), 3u);
  DisableSSEngine();
  EXPECT_TRUE(client.WaitForClose(3000));
  EXPECT_TRUE(Eventually([] { return GetConnectionCount() == 0; }));
  EnableSSEngine();
}

struct ReplyCase {
  const char* name;
  std::string reply;  // hex of the packet the server sends back
  std::string frame;  // hex of the whole frame the local program gets; "" for none
  bool fromStranger;  // sent from another socket than the server's
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class GatewayReplies : public GatewayAgainstPlainServer, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(GatewayReplies, BecomeFramesOfTheChannel) {
  const ReplyCase& c = GetParam();
  udpgw::Client client;
  ASSERT_TRUE(client.Connect(socksPort_));
  ASSERT_TRUE(client.Send(FrameTo(0x0102, 0x0A000001, 53, "q")));
  Packet sent = NextPacket();
  ASSERT_FALSE(sent.bytes.empty());

  const int32_t downloadBefore = GetDownloadTraffic();
  int stranger = -1;
  if (c.fromStranger) {
    uint16_t port = 0;
    stranger = BindLoopbackUdp(&port);
  }
  ReplyTo(sent.sender, Bytes(c.reply), stranger);
  // A reply that gives no frame is followed by one that does, which must come next.
  const std::string follow = "010a0000010035" + Hex("next");
  if (c.frame.empty()) ReplyTo(sent.sender, Bytes(follow));
  const std::string expected = c.frame.empty() ? "0d0000"
                                                 "0201"
                                                 "0a0000010035" +
                                                     Hex("next")
                                               : c.frame;

  udpgw::Frame frame;
  std::string raw;
  ASSERT_TRUE(client.Receive(&frame, 3000, &raw));
  EXPECT_EQ(Hex(raw), expected);
  EXPECT_EQ(GetDownloadTraffic() - downloadBefore, static_cast<int32_t>(raw.size()));
  if (stranger >= 0) close(stranger);
}

INSTANTIATE_TEST_SUITE_P(Replies, GatewayReplies,
                         ::testing::Values(ReplyCase{"Ipv4", "010a0000010035" + Hex("answer"),
                                                     "0f0000"
                                                     "0201"
                                                     "0a0000010035" +
                                                         Hex("answer"),
                                                     false},
                                           ReplyCase{"Ipv6", "04" + kIpv6Loopback + "0035" + Hex("a"),
                                                     "160008"
                                                     "0201" +
                                                         kIpv6Loopback + "0035" + Hex("a"),
                                                     false},
                                           ReplyCase{"HostNameSourceDropped",
                                                     "0309" + Hex("localhost") + "0035" + Hex("x"), "", false},
                                           ReplyCase{"TooShortDropped", "010a000001", "", false},
                                           ReplyCase{"StrangerDropped", "010a0000010035" + Hex("forged"), "", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// The reply writer waits on the channels it knew before; a channel opened meanwhile still
// gets its first reply at once, not when that wait runs out (a second).
TEST_F(GatewayAgainstPlainServer, ANewChannelsFirstReplyComesAtOnce) {
  udpgw::Client client;
  ASSERT_TRUE(client.Connect(socksPort_));
  for (uint16_t id : {uint16_t{0x0001}, uint16_t{0x0002}, uint16_t{0x0003}}) {
    ASSERT_TRUE(client.Send(FrameTo(id, 0x0A000001, 53, "q")));
    Packet sent = NextPacket();
    ASSERT_FALSE(sent.bytes.empty()) << "channel " << id;
    ReplyTo(sent.sender, Bytes("010a0000010035" + Hex("answer")));
    udpgw::Frame frame;
    EXPECT_TRUE(client.Receive(&frame, 600)) << "channel " << id << ": no reply within 600 ms";
  }
}

// A packet from the server's address that the cipher rejects closes its channel: later
// replies on that channel are not taken for good ones, and the next frame of the
// connection id opens a fresh channel.
TEST_F(GatewayAgainstPlainServer, ARejectedReplyClosesTheChannel) {
  SetSSServer("127.0.0.1", serverPort_, "pw", "aes-256-cfb", "origin", "", "plain", "", 0, 1);
  udpgw::Client client;
  ASSERT_TRUE(client.Connect(socksPort_));
  ASSERT_TRUE(client.Send(FrameTo(0x0102, 0x0A000001, 53, "q")));
  Packet sent = NextPacket();
  ASSERT_FALSE(sent.bytes.empty());
  auto encrypt = [](const std::string& plain) { return EncryptPacket("aes-256-cfb", "pw", plain); };
  ReplyTo(sent.sender, "short");  // shorter than the cipher's IV
  ReplyTo(sent.sender, encrypt(Bytes("010a0000010035" + Hex("late"))));
  udpgw::Frame frame;
  EXPECT_FALSE(client.Receive(&frame, 1000)) << "a reply came through the rejected channel";

  ASSERT_TRUE(client.Send(FrameTo(0x0102, 0x0A000001, 53, "again")));
  Packet again = NextPacket();
  ASSERT_FALSE(again.bytes.empty());
  ReplyTo(again.sender, encrypt(Bytes("010a0000010035" + Hex("fresh"))));
  std::string raw;
  ASSERT_TRUE(client.Receive(&frame, 3000, &raw));
  EXPECT_EQ(frame.data, "fresh");
}

TEST_F(GatewayAgainstPlainServer, IdleChannelClosesAfter70sEvenWhileFramesArrive) {
  const int64_t start = 1700000000;
  fakeNow = start;
  SetGatewayClock(&FakeClock);
  udpgw::Client client;
  ASSERT_TRUE(client.Connect(socksPort_));
  auto sendAndPort = [&](const char* data) {
    EXPECT_TRUE(client.Send(FrameTo(1, 0x0A000001, 53, data)));
    return ntohs(NextPacket().sender.sin_port);
  };
  const uint16_t first = sendAndPort("t0");
  ASSERT_NE(first, 0);
  // Frames keep the send time fresh, but no reply ever comes.
  fakeNow = start + 30;
  EXPECT_EQ(sendAndPort("t30"), first);
  fakeNow = start + 69;
  EXPECT_EQ(sendAndPort("t69"), first);
  EXPECT_EQ(GetConnectionCount(), 2u);
  fakeNow = start + 70;
  EXPECT_TRUE(Eventually([] { return GetConnectionCount() == 1; })) << "the idle channel stayed open";
  const uint16_t reopened = sendAndPort("t70");
  EXPECT_NE(reopened, 0);
  EXPECT_NE(reopened, first);
  EXPECT_EQ(GetConnectionCount(), 2u);
}

TEST_F(GatewayAgainstPlainServer, RepliesKeepAChannelAlive) {
  const int64_t start = 1700000000;
  fakeNow = start;
  SetGatewayClock(&FakeClock);
  udpgw::Client client;
  ASSERT_TRUE(client.Connect(socksPort_));
  ASSERT_TRUE(client.Send(FrameTo(1, 0x0A000001, 53, "q")));
  Packet sent = NextPacket();
  fakeNow = start + 60;
  ASSERT_TRUE(client.Send(FrameTo(1, 0x0A000001, 53, "q")));
  ASSERT_FALSE(NextPacket().bytes.empty());
  // The reply writer reads the clock once per pass: the first reply may still be handled
  // in a pass that began before the clock moved; the second is handled in a later one.
  udpgw::Frame frame;
  for (int reply = 0; reply < 2; ++reply) {
    ReplyTo(sent.sender, Bytes("010a0000010035" + Hex("r")));
    ASSERT_TRUE(client.Receive(&frame, 3000));
  }
  // 70 s after the first frame, but only 10 s after the last send and the reply.
  fakeNow = start + 70;
  ASSERT_TRUE(client.Send(FrameTo(1, 0x0A000001, 53, "q")));
  EXPECT_EQ(NextPacket().sender.sin_port, sent.sender.sin_port);
  EXPECT_EQ(GetConnectionCount(), 2u);
}

struct RefusalCase {
  const char* name;
  std::string request;  // hex
  std::string reply;    // hex
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class GatewayRefusal : public GatewayAgainstPlainServer, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(GatewayRefusal, WhenTheServerNameDoesNotResolve) {
  SetNameResolver([](const std::string&, uint32_t*) { return false; });
  SetSSServer("gateway-server.invalid", serverPort_, "pw", "none", "origin", "", "plain", "", 0, 1);
  int fd = ConnectLoopback(socksPort_);
  ASSERT_GE(fd, 0);
  const std::string request = Bytes(GetParam().request);
  ASSERT_TRUE(SendAllBytes(fd, request.data(), request.size()));
  const std::string expected = Bytes(GetParam().reply);
  std::string reply(expected.size(), '\0');
  reply.resize(ReceiveBytes(fd, reply.data(), reply.size(), 3000));
  EXPECT_EQ(Hex(reply), GetParam().reply);
  EXPECT_TRUE(WaitForClose(fd, 3000));
  close(fd);
  SetNameResolver(nullptr);
  EXPECT_TRUE(Eventually([] { return GetConnectionCount() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Refusals, GatewayRefusal,
                         ::testing::Values(RefusalCase{"Socks5",
                                                       "050100"
                                                       "050100017f0000011c84",
                                                       "0500"
                                                       "05010001000000000000"},
                                           RefusalCase{"Socks4", "04011c847f00000100", "005c000000000000"}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace gateway_test
