// The engine (in-process, through its exports) relaying through ssr-test-server with every
// protocol × obfuscator, every method with auth_chain_a + tls1.2_ticket_auth, parameters
// given and empty; payloads of 0 B, 1 B, 1448 B, 64 KiB and 8 MiB both ways. Also
// quorvex-cli tunnel with every plug-in name, and UDP through the engine.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "engine/engine_fixture.h"
#include "engine/plugin_pipeline.h"
#include "links/wire_names.h"

using plugin_test::SsrTestServer;
using plugin_test::TunnelSettings;

namespace {

using links::kCipherMethods;
const auto& kProtocols = links::kProtocolPlugins;
const auto& kObfuscators = links::kObfsPlugins;

// The same settings start the server and configure the engine, so both ends agree. The wrapper is
// why AllTunnels writes double braces: the outer pair builds Tunnel, the inner one its
// TunnelSettings.
struct Tunnel {
  TunnelSettings settings;
};

// Leaves the password out; an empty parameter shows as [].
std::string Describe(const TunnelSettings& s) {
  return s.method + " / " + s.protocol + " [" + s.protocolParam + "] / " + s.obfs + " [" + s.obfsParam + "]";
}

class PluginTunnel : public testing::TestWithParam<Tunnel> {
 protected:
  // The server starts first because SetSSServer needs its port. A failed ASSERT here skips the
  // test body, but gtest still calls TearDown, so StopLocalSocksService also runs when the engine
  // was not started.
  void SetUp() override {
    const TunnelSettings& s = GetParam().settings;
    ASSERT_TRUE(server_.Start(s)) << "ssr-test-server did not start for " << Describe(s);
    socksPort_ = StartEngineOnFreePort();
    ASSERT_NE(socksPort_, 0);
    SetSSServer("127.0.0.1", server_.Port(), s.password.c_str(), s.method.c_str(), s.protocol.c_str(),
                s.protocolParam.c_str(), s.obfs.c_str(), s.obfsParam.c_str(), 0, 1);
  }
  void TearDown() override { StopLocalSocksService(); }

  // Sends the payload over a connection of its own and compares what the echo server returns. The
  // failure texts omit the settings; the caller streams them in.
  testing::AssertionResult RoundTrip(const std::string& payload) {
    int fd = Socks5Connect(socksPort_, "127.0.0.1", echo_.Port());
    if (fd < 0) return testing::AssertionFailure() << "SOCKS connect failed\nserver log:\n" << server_.Log();
    std::string received(payload.size(), '\0');
    // Sending needs its own thread: the echo comes back while the payload is still going out, and
    // with 8 MiB a single thread that sent everything first could block on full socket buffers
    // that nobody drains.
    std::thread writer([&] { SendAllBytes(fd, payload.data(), payload.size()); });
    size_t got = ReceiveBytes(fd, received.data(), received.size(), 20000);
    // The writer still uses fd, so it is joined before the close; otherwise it could write to a
    // descriptor number that has been reused.
    writer.join();
    close(fd);
    // The result of SendAllBytes is not looked at, so a broken send shows up here as a short
    // count.
    if (got != payload.size())
      return testing::AssertionFailure() << "got " << got << " of " << payload.size() << "\nserver log:\n"
                                         << server_.Log();
    if (received != payload) return testing::AssertionFailure() << "payload corrupted";
    return testing::AssertionSuccess();
  }

  SsrTestServer server_;
  EchoServer echo_;
  uint16_t socksPort_ = 0;
};

TEST_P(PluginTunnel, PayloadsArriveIntactBothWays) {
  const TunnelSettings& s = GetParam().settings;
  // 0 B: the tunnel opens (the target is reached through the handshakes) and closes.
  int before = echo_.Accepted();
  int fd = Socks5Connect(socksPort_, "127.0.0.1", echo_.Port());
  ASSERT_GE(fd, 0) << Describe(s);
  // The accept is counted on the echo server's side and may lag behind the SOCKS reply, so the
  // count is polled rather than read once.
  EXPECT_TRUE(Eventually([&] { return echo_.Accepted() == before + 1; })) << Describe(s) << "\n" << server_.Log();
  close(fd);
  // Each size opens a new connection, so the plug-in handshakes run again for each. The seed
  // follows from the size, for example 1448 * 3 + 1 = 4345, which makes a failing payload
  // reproducible.
  for (size_t size : {size_t{1}, size_t{1448}, size_t{64 * 1024}, size_t{8 * 1024 * 1024}}) {
    EXPECT_TRUE(RoundTrip(RandomPayload(size, static_cast<uint32_t>(size) * 3 + 1)))
        << Describe(s) << ", " << size << " B";
  }
}

std::vector<Tunnel> AllTunnels() {
  std::vector<Tunnel> out;
  for (const char* method : {"aes-256-cfb", "chacha20-ietf"})
    for (const char* protocol : kProtocols)
      for (const char* obfs : kObfuscators) out.push_back({{method, "tunnel secret", protocol, "", obfs, ""}});
  for (const char* method : kCipherMethods) {
    // These two already ran in the grid above, and a second entry would produce a duplicate test
    // name, which gtest rejects. The std::string wrapper compares text; == on two const char*
    // would compare addresses.
    if (std::string(method) == "aes-256-cfb" || std::string(method) == "chacha20-ietf") continue;
    out.push_back({{method, "tunnel secret", "auth_chain_a", "", "tls1.2_ticket_auth", ""}});
  }
  // The two methods that Debian's ss-server lacks, as plain Shadowsocks.
  for (const char* method : {"none", "rc4-md5-6"})
    out.push_back({{method, "tunnel secret", "origin", "", "plain", ""}});
  // The host list is given without a space after the comma here and with one in the http_simple
  // entry below, so both spellings are covered.
  for (const char* protocol : {"auth_aes128_md5", "auth_aes128_sha1", "auth_chain_a"}) {
    out.push_back({{"aes-256-cfb", "tunnel secret", protocol, "1234:key", "tls1.2_ticket_auth",
                    "cdn.example.com,www.example.org"}});
    out.push_back(
        {{"chacha20-ietf", "tunnel secret", protocol, "1234:key", "http_simple", "a.example.com, b.example.com"}});
  }
  out.push_back(
      {{"aes-128-ctr", "tunnel secret", "auth_sha1_v4", "", "http_post", "cdn.example.com#Accept: */*\\nX-Test: 1"}});
  return out;
}

// gtest accepts only letters, digits and underscores, and names must be unique. The suffixes
// separate entries that differ only in having parameters: auth_chain_a with http_simple, a user
// and hosts under chacha20-ietf becomes chacha20_ietf_auth_chain_a_http_simple_user_hosts.
std::string TunnelName(const testing::TestParamInfo<Tunnel>& info) {
  const TunnelSettings& s = info.param.settings;
  std::string name = s.method + "_" + s.protocol + "_" + s.obfs + (s.protocolParam.empty() ? "" : "_user") +
                     (s.obfsParam.empty() ? "" : "_hosts");
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Engine, PluginTunnel, testing::ValuesIn(AllTunnels()), TunnelName);

// ---- UDP through the engine, when the engine serves UDP ASSOCIATE ----

class PluginUdpTunnel : public testing::TestWithParam<const char*> {};

TEST_P(PluginUdpTunnel, DatagramsRoundTrip) {
  TunnelSettings s{"aes-256-cfb", "udp secret", GetParam(), "1234:key", "tls1.2_ticket_auth", ""};
  SsrTestServer server;
  ASSERT_TRUE(server.Start(s, /*udp=*/true));
  uint16_t socksPort = StartEngineOnFreePort();
  ASSERT_NE(socksPort, 0);
  SetSSServer("127.0.0.1", server.Port(), s.password.c_str(), s.method.c_str(), s.protocol.c_str(),
              s.protocolParam.c_str(), s.obfs.c_str(), "", 0, 1);
  UdpEchoServer echo;
  // This TCP connection stays open until the end of the test, since a SOCKS5 UDP association lasts
  // only as long as the connection that requested it.
  int control = ConnectLoopback(socksPort);
  ASSERT_GE(control, 0);
  uint8_t reply[10];
  // The greeting offers one method, no authentication. The request is command 3, UDP ASSOCIATE,
  // with the IPv4 address and port left at zero.
  const uint8_t greeting[] = {5, 1, 0}, associate[] = {5, 3, 0, 1, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(SendAllBytes(control, greeting, 3));
  ASSERT_EQ(ReceiveBytes(control, reply, 2, 5000), 2u);
  ASSERT_TRUE(SendAllBytes(control, associate, sizeof associate));
  ASSERT_EQ(ReceiveBytes(control, reply, 10, 5000), 10u);
  ASSERT_EQ(reply[1], 0) << "the engine refused UDP ASSOCIATE";
  // The port is in network byte order: bytes 0x1F and 0x90 give 8080. The address in the reply is
  // ignored and loopback used instead.
  uint16_t relayPort = static_cast<uint16_t>((reply[8] << 8) | reply[9]);
  int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in relay{};
  relay.sin_family = AF_INET;
  relay.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  relay.sin_port = htons(relayPort);
  for (size_t size : {size_t{1}, size_t{1400}, size_t{8000}}) {
    std::string payload = RandomPayload(size, 9);
    // The length 8 is needed because the literal starts with zero bytes and would otherwise give
    // an empty string. With the port added, the header is 10 bytes.
    std::string datagram("\x00\x00\x00\x01\x7f\x00\x00\x01", 8);
    datagram.push_back(static_cast<char>(echo.Port() >> 8));
    datagram.push_back(static_cast<char>(echo.Port() & 0xFF));
    datagram += payload;
    sendto(udp, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&relay), sizeof relay);
    // Polling first turns a lost datagram into a failure after 5 seconds instead of a recv that
    // blocks forever.
    pollfd p{udp, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1) << GetParam() << " " << size << "\n" << server.Log();
    std::string back(65536, '\0');
    ssize_t n = recv(udp, back.data(), back.size(), 0);
    // The reply carries the same 10-byte IPv4 header, so a valid one is longer than that, and the
    // payload starts at offset 10.
    ASSERT_GT(n, 10);
    back.resize(static_cast<size_t>(n));
    EXPECT_EQ(back.substr(0, 3), std::string("\x00\x00\x00", 3));
    EXPECT_EQ(back.substr(10), payload);
  }
  close(udp);
  close(control);
  StopLocalSocksService();
}

// The protocol name is used unchanged as the test name, so it must consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Engine, PluginUdpTunnel, testing::ValuesIn(kProtocols),
                         [](const testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

// ---- quorvex-cli tunnel with every plug-in name and a parameter ----

#ifdef QUORVEX_CLI_BINARY
struct CliCase {
  const char *protocol, *protocolParam, *obfs, *obfsParam;
};

class PluginCliTunnel : public testing::TestWithParam<CliCase> {};

TEST_P(PluginCliTunnel, AcceptsTheNamesAndRelays) {
  const CliCase& c = GetParam();
  TunnelSettings s{"aes-256-cfb", "cli secret", c.protocol, c.protocolParam, c.obfs, c.obfsParam};
  SsrTestServer server;
  ASSERT_TRUE(server.Start(s));
  char passwordPath[] = "/tmp/plugins-cli-password-XXXXXX";
  int pf = mkstemp(passwordPath);
  ASSERT_GE(pf, 0);
  ASSERT_EQ(write(pf, s.password.data(), s.password.size()), static_cast<ssize_t>(s.password.size()));
  close(pf);
  ChildProcess cli;
  // Port 0 leaves the choice of port to the program, so the test learns it from the printed line.
  ASSERT_TRUE(
      cli.Start({QUORVEX_CLI_BINARY, "tunnel", "--server", "127.0.0.1:" + std::to_string(server.Port()), "--method",
                 s.method, "--password-file", passwordPath, "--protocol", c.protocol, "--protocol-param",
                 c.protocolParam, "--obfs", c.obfs, "--obfs-param", c.obfsParam, "--port", "0"}));
  std::string line = cli.WaitForLine("socks port ", std::chrono::seconds(10));
  // Removed only after the wait for the port line; unlinking it earlier could take the file away
  // before the program reads it.
  unlink(passwordPath);
  ASSERT_FALSE(line.empty()) << cli.Output();
  // 11 is the length of "socks port ", so "socks port 41234" gives 41234.
  uint16_t socksPort = static_cast<uint16_t>(std::stoul(line.substr(11)));
  EchoServer echo;
  int fd = Socks5Connect(socksPort, "127.0.0.1", echo.Port());
  ASSERT_GE(fd, 0) << server.Log();
  std::string payload = RandomPayload(100000, 4);
  std::string received(payload.size(), '\0');
  std::thread writer([&] { SendAllBytes(fd, payload.data(), payload.size()); });
  EXPECT_EQ(ReceiveBytes(fd, received.data(), received.size(), 10000), payload.size()) << server.Log();
  writer.join();
  close(fd);
  EXPECT_EQ(received, payload);
  EXPECT_EQ(cli.Stop(SIGINT), 0);
}

// Two cases spell a plug-in name in capitals, so the names must be accepted in either case. The
// tests are named by index, as names like tls1.2_ticket_auth contain a dot.
INSTANTIATE_TEST_SUITE_P(Cli, PluginCliTunnel,
                         testing::Values(CliCase{"origin", "", "plain", ""},
                                         CliCase{"auth_sha1_v4", "", "http_simple", "cdn.example.com"},
                                         CliCase{"AUTH_AES128_MD5", "1234:key", "http_post", ""},
                                         CliCase{"auth_aes128_sha1", "", "random_head", ""},
                                         CliCase{"auth_chain_a", "1234:key", "tls1.2_ticket_auth", "cdn.example.com"},
                                         CliCase{"auth_chain_a", "", "TLS1.2_TICKET_FASTAUTH", ""}),
                         [](const testing::TestParamInfo<CliCase>& p) { return "case" + std::to_string(p.index); });
#endif

}  // namespace
