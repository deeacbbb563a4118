// http_simple, http_post and random_head: request heads, host lists, custom
// headers, the POST boundary, the response-head removal (including a head split inside
// its terminator, kept until complete) and random_head's preamble and hold-back.
#include <gtest/gtest.h>

#include "plugin_test_support.h"
#include "plugins/obfs_http_simple.h"

using namespace plugin_test;

namespace {

// Drives single plug-in objects in memory through RunOp, one Encode or Decode per packet or read,
// and compares the resulting bytes. MakeObfs supplies the server info and head length that a
// connection would set. The plug-ins keep state between calls, so the order of calls is part of
// what is tested. ScriptedSeams fixes the random choices and hands out its values in the order
// they are drawn, so where it is created decides which draw it controls.
const char* const kUserAgent5 = "Mozilla/5.0 (compatible; WOW64; MSIE 10.0; Windows NT 6.2)";
const char* const kBrowserLines =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
    "Accept-Language: en-US,en;q=0.8\r\nAccept-Encoding: gzip, deflate\r\nDNT: 1\r\n";

// The server info is built from the finished plug-in, and the head length is set last so that the
// value given here is the one in force.
std::unique_ptr<CObfs> MakeObfs(const char* name, const std::string& parameter, const std::string& host = "example.com",
                                uint16_t port = 8388, int headLength = 7, const Bytes& iv = TestIV()) {
  auto plugin = CreatePlugin(name, parameter);
  plugin->SetServerInfo(MakeServerInfo(*plugin, iv, TestKey(), host, port, parameter));
  plugin->SetHeadLength(headLength);
  return plugin;
}

// Escapes every byte, letters included, with lower-case hex: the bytes 7 and 38 become %07%26.
std::string Encoded(const Bytes& data) {
  std::string out;
  for (uint8_t b : data) out += "%" + ToHex(&b, 1);
  return out;
}

std::string AsText(const Bytes& data) { return std::string(data.begin(), data.end()); }

// The step of 31 is odd, so the pattern runs through 256 different values before it repeats, and a
// lost or shifted byte shows up. It starts 7, 38, 69.
Bytes Packet(size_t size) {
  Bytes p(size);
  for (size_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(i * 31 + 7);
  return p;
}

TEST(PluginHttpSimple, RequestHeadWithoutParameter) {
  // Port 80 is the HTTP default and is left out of the Host value; another port is appended.
  struct Case {
    uint16_t port;
    const char* hostValue;
  } cases[] = {{8388, "example.com:8388"}, {80, "example.com"}};
  for (const Case& c : cases) {
    ScriptedSeams seams(Below(5));  // user-agent index 5, drawn at construction
    auto plugin = MakeObfs("http_simple", "", "example.com", c.port);
    Bytes data = Packet(40);
    Result r = RunOp(*plugin, Op::Encode, data);
    ASSERT_TRUE(r.ok);
    Bytes head(data.begin(), data.begin() + 23);  // head length 7 + IV length 16
    std::string expected = "GET /" + Encoded(head) + " HTTP/1.1\r\nHost: " + c.hostValue +
                           "\r\nUser-Agent: " + kUserAgent5 + "\r\n" + kBrowserLines + "Connection: keep-alive\r\n\r\n";
    // Of the 40 bytes, 23 travel in the URL and the other 17 follow the head unescaped.
    EXPECT_EQ(AsText(r.data), expected + AsText(Bytes(data.begin() + 23, data.end())));
    // Later packets pass through.
    EXPECT_EQ(RunOp(*plugin, Op::Encode, data).data, data);
  }
}

TEST(PluginHttpSimple, ShortFirstPacketGoesWholeIntoTheUrl) {
  // A head length of 30 plus the 16-byte IV asks for 46 bytes, more than the 20 in the packet.
  auto plugin = MakeObfs("http_simple", "", "example.com", 8388, 30);
  Bytes data = Packet(20);
  Result r = RunOp(*plugin, Op::Encode, data);
  std::string text = AsText(r.data);
  EXPECT_EQ(text.rfind("GET /" + Encoded(data) + " HTTP/1.1\r\n", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n") << "nothing follows the head";
}

TEST(PluginHttpSimple, HostListPicksOneTrimmedHost) {
  for (uint32_t pick : {0u, 1u}) {
    auto plugin = MakeObfs("http_simple", " cdn.one.com , cdn.two.com ");
    // Created after the plug-in, so that its one value goes to the host choice and not to the
    // user-agent draw at construction.
    ScriptedSeams seams(Below(pick));
    std::string text = AsText(RunOp(*plugin, Op::Encode, Packet(30)).data);
    std::string host = pick == 0 ? "cdn.one.com" : "cdn.two.com";
    EXPECT_NE(text.find("\r\nHost: " + host + ":8388\r\n"), std::string::npos) << text;
  }
}

TEST(PluginHttpSimple, CustomHeaderReplacesBrowserLines) {
  // The part after # replaces the User-Agent, browser and Connection lines. Its outer spaces are
  // trimmed, and the escapes written as backslash-r and backslash-n become real line breaks.
  auto plugin = MakeObfs("http_simple", "cdn.example.com#  Accept: */*\\r\\nX-Test: 1 ");
  Bytes data = Packet(30);
  std::string text = AsText(RunOp(*plugin, Op::Encode, data).data);
  std::string expected = "GET /" + Encoded(Bytes(data.begin(), data.begin() + 23)) +
                         " HTTP/1.1\r\nHost: cdn.example.com:8388\r\nAccept: */*\r\nX-Test: 1\r\n\r\n" +
                         AsText(Bytes(data.begin() + 23, data.end()));
  EXPECT_EQ(text, expected);
  EXPECT_EQ(text.find("User-Agent"), std::string::npos);
  EXPECT_EQ(text.find("Accept-Language"), std::string::npos);
}

TEST(PluginHttpSimple, EmptyHostFallsBackToTheDefault) {
  auto plugin = MakeObfs("http_simple", "", "", 80);
  std::string text = AsText(RunOp(*plugin, Op::Encode, Packet(10)).data);
  EXPECT_NE(text.find(std::string("\r\nHost: ") + CObfsHttpSimple::kDefaultHost + "\r\n"), std::string::npos);
}

TEST(PluginHttpPost, PostWithBoundary) {
  auto plugin = MakeObfs("http_post", "");
  Bytes script;
  // The values 0, 2, 4 and so on up to 62 pick the boundary characters. The last one wraps, as 62
  // % 62 is 0, so the boundary starts and ends with A.
  for (uint32_t i = 0; i < 32; ++i) script = Concat({script, Below(i * 2)});
  ScriptedSeams seams(script);
  std::string text = AsText(RunOp(*plugin, Op::Encode, Packet(30)).data);
  EXPECT_EQ(text.rfind("POST /", 0), 0u);
  std::string boundary;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (uint32_t i = 0; i < 32; ++i) boundary += alphabet[(i * 2) % 62];
  EXPECT_NE(text.find("\r\nDNT: 1\r\nContent-Type: multipart/form-data; boundary=" + boundary +
                      "\r\nConnection: keep-alive\r\n\r\n"),
            std::string::npos)
      << text;
  // Plug-in names match in any letter case, and the POST or GET choice must survive that.
  auto upper = MakeObfs("HTTP_POST", "");
  EXPECT_EQ(AsText(RunOp(*upper, Op::Encode, Packet(30)).data).rfind("POST /", 0), 0u);
  auto simple = MakeObfs("HTTP_SIMPLE", "");
  EXPECT_EQ(AsText(RunOp(*simple, Op::Encode, Packet(30)).data).rfind("GET /", 0), 0u);
}

TEST(PluginHttpSimple, ResponseHeadRemoval) {
  const std::string head = "HTTP/1.1 200 OK\r\nServer: nginx\r\n\r\n";
  Bytes body = Packet(100);
  struct Case {
    const char* name;
    // A cut is the end of one read and the start of the next; the loop adds the end of the data as
    // the last cut. The head has 34 bytes, so the cuts 3 and 33 give reads of 3, 30 and 101 bytes.
    std::vector<size_t> cuts;  // read boundaries inside head + body
  } cases[] = {
      {"whole", {}},
      {"split inside the terminator", {head.size() - 2}},
      {"split right after the terminator", {head.size()}},
      {"split before the terminator", {5}},
      {"three reads", {3, head.size() - 1}},
  };
  Bytes wire = Concat({FromText(head), body});
  for (const Case& c : cases) {
    auto plugin = MakeObfs("http_simple", "");
    Bytes delivered;
    size_t from = 0;
    std::vector<size_t> cuts = c.cuts;
    cuts.push_back(wire.size());
    for (size_t to : cuts) {
      Result r = RunOp(*plugin, Op::Decode, Bytes(wire.begin() + from, wire.begin() + to));
      EXPECT_EQ(r.sendBack, 0);
      // A read that completes no head adds nothing here, so the final comparison shows that no
      // head byte leaks out and no body byte is lost.
      if (r.ok) delivered.insert(delivered.end(), r.data.begin(), r.data.end());
      from = to;
    }
    EXPECT_EQ(delivered, body) << c.name;
    EXPECT_EQ(RunOp(*plugin, Op::Decode, body).data, body) << "pass-through after the head";
  }
}

TEST(PluginHttpSimple, ResponseHeadWithoutBodyAndOverlongHead) {
  auto plugin = MakeObfs("http_simple", "");
  Result r = RunOp(*plugin, Op::Decode, FromText("HTTP/1.1 200 OK\r\n\r\n"));
  // A head with no body after it is a successful read of zero bytes, not a failure.
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.data.empty());

  auto flooded = MakeObfs("http_post", "");
  Bytes chunk(16384, 'a');
  bool failed = false;
  // Four chunks make exactly 65536 bytes, so the fifth is the first to go past the limit.
  for (int i = 0; i < 5 && !failed; ++i) failed = !RunOp(*flooded, Op::Decode, chunk).ok;
  EXPECT_TRUE(failed) << "a head beyond 64 KiB fails the read";
  // The held bytes were dropped: a complete head now ends the search.
  Result after = RunOp(*flooded, Op::Decode, FromText("HTTP/1.1 200 OK\r\n\r\nxyz"));
  EXPECT_EQ(after.data, FromText("xyz"));
}

TEST(PluginHttpSimple, UserAgentIndexDrawnByReset) {
  ScriptedSeams seams(Concat({Below(3), Below(11)}));
  auto plugin = CreatePlugin("http_simple", "");
  auto* typed = static_cast<CObfsHttpSimple*>(plugin.get());
  EXPECT_EQ(typed->UserAgentIndex(), 3);
  // Reset draws the user agent anew and so takes the second scripted value, 11.
  plugin->Reset(nullptr, 0, nullptr, 0);
  EXPECT_EQ(typed->UserAgentIndex(), 11);
  EXPECT_EQ(plugin->Overhead(), 0);
  EXPECT_EQ(plugin->GetSharedData(), nullptr);
}

TEST(PluginRandomHead, PreambleHoldBackAndFlush) {
  // 0 and 95 are the ends of the range of R, giving preambles of 8 and 103 bytes; 40 lies between
  // them.
  for (uint32_t r : {0u, 95u, 40u}) {
    ScriptedSeams seams(Concat({Below(0) /* user agent */, Below(r)}));
    auto plugin = MakeObfs("random_head", "");
    Bytes first = Packet(50), second = Packet(30);
    Result preamble = RunOp(*plugin, Op::Encode, first);
    ASSERT_TRUE(preamble.ok);
    ASSERT_EQ(preamble.data.size(), r + 8) << "preamble of R + 8 bytes";
    uint32_t crc = 0xFFFFFFFFu ^ Crc32(preamble.data.data(), r + 4);
    EXPECT_EQ(LE32(preamble.data.data() + r + 4), crc) << "complemented CRC, least significant byte first";
    // The four CRC bytes are left out of this check because a checksum may well contain 255.
    for (size_t i = 0; i < r + 4; ++i) EXPECT_NE(preamble.data[i], 255);

    Result held = RunOp(*plugin, Op::Encode, second);
    EXPECT_TRUE(held.data.empty()) << "no application data before the server's reply";

    Result reply = RunOp(*plugin, Op::Decode, Packet(20));
    EXPECT_TRUE(reply.ok);
    EXPECT_TRUE(reply.data.empty()) << "the server's first bytes are discarded";
    // sendBack asks the caller for an Encode call without data, which is what releases the held
    // packets.
    EXPECT_EQ(reply.sendBack, 1);

    Result flush = RunOp(*plugin, Op::Encode, {});
    // Both packets come out whole and in order: the preamble carried none of the first one.
    EXPECT_EQ(flush.data, Concat({first, second}));
    Bytes later = Packet(7);
    EXPECT_EQ(RunOp(*plugin, Op::Encode, later).data, later);
    Result pass = RunOp(*plugin, Op::Decode, later);
    EXPECT_EQ(pass.data, later);
    EXPECT_EQ(pass.sendBack, 0);
  }
}

TEST(PluginRandomHead, FlushWithNewDataAndReset) {
  auto plugin = MakeObfs("random_head", "");
  Bytes first = Packet(10), more = Packet(5);
  RunOp(*plugin, Op::Encode, first);
  RunOp(*plugin, Op::Decode, Packet(3));
  // New data may arrive in the call that flushes; the held bytes must go out ahead of it.
  EXPECT_EQ(RunOp(*plugin, Op::Encode, more).data, Concat({first, more}));
  plugin->Reset(nullptr, 0, nullptr, 0);
  Result again = RunOp(*plugin, Op::Encode, first);
  // After Reset the plug-in starts with a preamble again. R is not scripted here, so only its
  // limits can be checked: 0 + 8 and 95 + 8.
  EXPECT_GE(again.data.size(), 8u);
  EXPECT_LE(again.data.size(), 103u);
}

}  // namespace
