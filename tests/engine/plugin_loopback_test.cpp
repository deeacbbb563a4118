// Client plug-ins against ssr-test-server over loopback: every protocol × obfuscator,
// in the relay's calling order, with an echo target behind the server.
#include <gtest/gtest.h>

#include "links/wire_names.h"
#include "plugin_pipeline.h"

using namespace plugin_test;

namespace {

// Sends data through client plug-ins over loopback sockets to a spawned ssr-test-server and checks
// what returns. The TCP tests compare echoed streams, the UDP tests single datagrams, and the
// refusal tests use wrong credentials or an altered byte and expect a closed connection. The
// server must be running before a client is pointed at it, because its port is known only then.
// SendRequest has to come before payload, since it carries the target address.
const auto& kProtocols = links::kProtocolPlugins;
const auto& kObfuscators = links::kObfsPlugins;

// Creates the plug-in and drops it at once; a null result lets the test stop before it starts a
// server.
bool Built(const char* name) { return CreatePlugin(name, "") != nullptr; }

struct Combination {
  std::string method, protocol, obfs, protocolParam, obfsParam;
};

// gtest accepts only unique names made of letters, digits and underscores. The suffixes keep a
// case with parameters apart from the plain one: aes-256-cfb, auth_chain_a and plain with a
// protocol parameter become aes_256_cfb_auth_chain_a_plain_pparam.
std::string Name(const testing::TestParamInfo<Combination>& info) {
  std::string name = info.param.method + "_" + info.param.protocol + "_" + info.param.obfs +
                     (info.param.protocolParam.empty() ? "" : "_pparam") +
                     (info.param.obfsParam.empty() ? "" : "_oparam" + std::to_string(info.index));
  // The cast matters because isalnum is undefined for negative char values.
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class PluginLoopback : public testing::TestWithParam<Combination> {};

TEST_P(PluginLoopback, EchoesPayloadsIntact) {
  const Combination& c = GetParam();
  ASSERT_TRUE(Built(c.protocol.c_str()) && Built(c.obfs.c_str())) << c.protocol << " / " << c.obfs;
  TunnelSettings settings{c.method, "loopback-secret", c.protocol, c.protocolParam, c.obfs, c.obfsParam};
  SsrTestServer server;
  ASSERT_TRUE(server.Start(settings));
  EchoServer echo;
  // One byte is the smallest payload and 1448 lies just under the pipeline's MSS of 1452. Exchange
  // cuts the larger ones into 16384-byte chunks: 65536 makes 4, and 300000 makes 19 with a short
  // last one.
  for (size_t size : {size_t{1}, size_t{1448}, size_t{65536}, size_t{300000}}) {
    ClientPipeline client(settings, "127.0.0.1", server.Port());
    ASSERT_TRUE(client.Valid());
    ASSERT_TRUE(client.Connect(server.Port()));
    client.SendRequest(echo.Port());
    std::string payload = RandomPayload(size, static_cast<uint32_t>(size));
    std::string got = client.Exchange(payload, payload.size());
    ASSERT_EQ(got.size(), payload.size()) << "size " << size << "\nserver log:\n" << server.Log();
    // Compared as a bool so that a mismatch does not print up to 300000 random bytes.
    EXPECT_TRUE(got == payload) << "size " << size;
    // Exchange carries on after a failed ClientPostDecrypt and only counts it, so the count needs
    // its own check.
    EXPECT_EQ(client.PostDecryptFailures(), 0);
  }
}

std::vector<Combination> AllCombinations() {
  std::vector<Combination> out;
  for (const char* method : {"aes-256-cfb", "chacha20-ietf"})
    for (const char* protocol : kProtocols)
      for (const char* obfs : kObfuscators) out.push_back({method, protocol, obfs, "", ""});
  for (const char* protocol : {"auth_aes128_md5", "auth_aes128_sha1", "auth_chain_a"})
    out.push_back({"aes-256-cfb", protocol, "plain", "1234:key", ""});
  out.push_back({"aes-256-cfb", "origin", "http_simple", "", "cdn.example.com, www.example.org"});
  // The doubled backslash puts a backslash and the letter n into the parameter, not a line break.
  out.push_back({"aes-256-cfb", "origin", "http_post", "", "cdn.example.com#Accept: */*\\nX-Test: 1"});
  out.push_back({"rc4-md5-6", "auth_sha1_v4", "random_head", "", ""});
  out.push_back({"none", "origin", "http_simple", "", ""});
  return out;
}

INSTANTIATE_TEST_SUITE_P(All, PluginLoopback, testing::ValuesIn(AllCombinations()), Name);

}  // namespace

namespace {

class PluginUdpLoopback : public testing::TestWithParam<const char*> {};

TEST_P(PluginUdpLoopback, DatagramsRoundTrip) {
  for (const char* parameter : {"", "1234:key"}) {
    TunnelSettings settings{"aes-256-cfb", "udp-secret", GetParam(), parameter, "plain", ""};
    SsrTestServer server;
    ASSERT_TRUE(server.Start(settings, /*udp=*/true));
    UdpEchoServer echo;
    UdpClientPipeline client(settings);
    for (size_t size : {size_t{1}, size_t{512}, size_t{1400}, size_t{8000}}) {
      std::string payload = RandomPayload(size, static_cast<uint32_t>(size) + 5);
      // RoundTrip returns an empty string on a time-out or a rejected reply, so a lost datagram
      // fails here as a mismatch.
      EXPECT_EQ(client.RoundTrip(server.Port(), echo.Port(), payload), payload)
          << GetParam() << " " << size << " bytes\nserver log:\n"
          << server.Log();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, PluginUdpLoopback,
                         testing::Values("origin", "auth_sha1_v4", "auth_aes128_md5", "auth_aes128_sha1",
                                         "auth_chain_a"),
                         [](const testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

}  // namespace

namespace {

// The server refuses what fails its checks: it closes the connection and never reaches the
// target (its log names the check; the tests look only at the behaviour).
struct RefusalCase {
  const char* protocol;
  const char* obfs;
};

class PluginServerRefuses : public testing::TestWithParam<RefusalCase> {};

// The bad clients run first, while the echo target must still have accepted nothing; the good
// connection would raise that count.
TEST_P(PluginServerRefuses, WrongPasswordUserAndTamperedBytes) {
  const RefusalCase& c = GetParam();
  TunnelSettings serverSettings{"aes-256-cfb", "right-password", c.protocol, "1234:key", c.obfs, ""};
  SsrTestServer server;
  ASSERT_TRUE(server.Start(serverSettings));
  EchoServer echo;

  TunnelSettings wrongPassword = serverSettings;
  wrongPassword.password = "wrong-password";
  TunnelSettings wrongUser = serverSettings;
  wrongUser.protocolParam = "99:key";
  for (const TunnelSettings& bad : {wrongPassword, wrongUser}) {
    // A changed protocolParam marks the wrong-user entry, so auth_sha1_v4 runs with the wrong
    // password alone.
    if (bad.protocolParam != serverSettings.protocolParam && std::string(c.protocol) == "auth_sha1_v4") continue;
    ClientPipeline client(bad, "127.0.0.1", server.Port());
    ASSERT_TRUE(client.Connect(server.Port()));
    client.SendRequest(echo.Port());
    // This only queues bytes. WaitForServerClose sends them by running Exchange with an empty
    // payload.
    client.SendData(reinterpret_cast<const uint8_t*>("abc"), 3);
    EXPECT_TRUE(client.WaitForServerClose(5000)) << c.protocol << "/" << c.obfs << "\n" << server.Log();
  }
  EXPECT_EQ(echo.Accepted(), 0);

  // A good connection, then one flipped byte inside a later data packet.
  ClientPipeline client(serverSettings, "127.0.0.1", server.Port());
  ASSERT_TRUE(client.Connect(server.Port()));
  client.SendRequest(echo.Port());
  std::string first = RandomPayload(3000, 1);
  // An intact echo shows that the server accepts these settings, so the later close can be put
  // down to the flipped byte.
  ASSERT_EQ(client.Exchange(first, first.size()), first) << server.Log();
  std::string second = RandomPayload(3000, 2);
  // The bytes stay in the queue until WaitForServerClose, which leaves time to alter them.
  // Exchange has already drained the queue, so its end is the end of this data.
  client.SendData(reinterpret_cast<const uint8_t*>(second.data()), static_cast<int>(second.size()));
  // The last bytes of the last packet are its checksum or HMAC: a flip there must be caught.
  // (A flip in the middle may land in an outer length field, which only makes the server
  // wait for bytes that never come.)
  client.FlipQueuedByte(client.QueuedBytes() - 2);
  EXPECT_TRUE(client.WaitForServerClose(5000)) << c.protocol << "/" << c.obfs << "\n" << server.Log();
}

INSTANTIATE_TEST_SUITE_P(All, PluginServerRefuses,
                         testing::Values(RefusalCase{"auth_sha1_v4", "plain"},
                                         RefusalCase{"auth_aes128_md5", "http_simple"},
                                         RefusalCase{"auth_aes128_sha1", "tls1.2_ticket_auth"},
                                         RefusalCase{"auth_chain_a", "tls1.2_ticket_fastauth"},
                                         RefusalCase{"auth_chain_a", "random_head"}),
                         [](const testing::TestParamInfo<RefusalCase>& p) {
                           std::string name = std::string(p.param.protocol) + "_" + p.param.obfs;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
