// Datagrams through the UDP gateway and a real server to a loopback UDP echo server and
// back: Debian's ss-server, and our ShadowsocksR test server with the protocols whose UDP
// formats differ from plain Shadowsocks.

#include <functional>

#include "gateway_fixture.h"
#include "plugin_pipeline.h"

namespace gateway_test {
namespace {

// Sends datagrams of each size for one connection id and expects each back from the echo
// server, framed for that id.
void ExpectEchoes(uint16_t socksPort, uint16_t echoPort, const std::function<std::string()>& serverLog) {
  udpgw::Client client;
  ASSERT_TRUE(client.Connect(socksPort));
  // Debian's ss-server forwards at most 2771 bytes of a datagram.
  for (size_t size : {size_t{1}, size_t{512}, size_t{1400}}) {
    const std::string data = RandomPayload(size, static_cast<uint32_t>(size));
    ASSERT_TRUE(client.Send(FrameTo(0x0203, 0x7F000001, echoPort, data)));
    udpgw::Frame reply;
    ASSERT_TRUE(client.Receive(&reply, 5000)) << size << " bytes: no reply\n" << serverLog();
    EXPECT_EQ(reply.flags, 0x00);
    EXPECT_EQ(reply.connectionId, 0x0203);
    EXPECT_EQ(Hex(reply.address), "7f000001");
    EXPECT_EQ(reply.port, echoPort);
    EXPECT_TRUE(reply.data == data) << size << " bytes came back altered";
  }
  EXPECT_EQ(GetConnectionCount(), 2u);
  client.Close();
  EXPECT_TRUE(Eventually([] { return GetConnectionCount() == 0; }));
}

TEST(GatewayThroughSsServer, DatagramsComeBackFromTheEchoServer) {
  SsServer server;
  ASSERT_TRUE(server.Start("aes-256-cfb", "gateway secret", true));
  UdpEchoServer echo;
  const uint16_t socksPort = StartEngineOnFreePort();
  ASSERT_NE(socksPort, 0);
  SetSSServer("127.0.0.1", server.Port(), "gateway secret", "aes-256-cfb", "origin", "", "plain", "", 0, 1);
  ExpectEchoes(socksPort, echo.Port(), [] { return std::string(); });
  StopEngineAndDrain();
  server.Stop();
}

class GatewayThroughSsrTestServer : public ::testing::TestWithParam<const char*> {};

TEST_P(GatewayThroughSsrTestServer, DatagramsComeBackFromTheEchoServer) {
  plugin_test::TunnelSettings settings{"aes-256-cfb", "gateway secret", GetParam(), "", "plain", ""};
  plugin_test::SsrTestServer server;
  ASSERT_TRUE(server.Start(settings, /*udp=*/true));
  UdpEchoServer echo;
  const uint16_t socksPort = StartEngineOnFreePort();
  ASSERT_NE(socksPort, 0);
  SetSSServer("127.0.0.1", server.Port(), "gateway secret", "aes-256-cfb", GetParam(), "", "plain", "", 0, 1);
  ExpectEchoes(socksPort, echo.Port(), [&] { return "server log:\n" + server.Log(); });
  StopEngineAndDrain();
}

INSTANTIATE_TEST_SUITE_P(Protocols, GatewayThroughSsrTestServer, ::testing::Values("auth_aes128_sha1", "auth_chain_a"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace
}  // namespace gateway_test
