// Plug-in framework: factory names, pass-through defaults, server
// information, Reset, and the process-wide client identity CAuthData.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "links/wire_names.h"
#include "plugin_test_support.h"

using namespace plugin_test;

namespace {

// Every plug-in name of the wire-name list.
std::vector<const char*> AllNames() {
  std::vector<const char*> names(std::begin(links::kProtocolPlugins), std::end(links::kProtocolPlugins));
  names.insert(names.end(), std::begin(links::kObfsPlugins), std::end(links::kObfsPlugins));
  return names;
}

std::string Upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, which a plain char may hold.
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(PluginFactory, KnownNamesKeepTheirTableSpelling) {
  for (const char* name : AllNames()) {
    auto plugin = CreatePlugin(name, "param");
    ASSERT_NE(plugin, nullptr) << name;
    EXPECT_STREQ(plugin->GetName(), name);
    // The upper-case request must find the same entry yet report the table's spelling, so code
    // that compares GetName with a table name keeps working.
    auto upper = CreatePlugin(Upper(name), "param");
    ASSERT_NE(upper, nullptr) << name;
    EXPECT_STREQ(upper->GetName(), name) << "stored name is the table's, not the caller's";
  }
}

TEST(PluginFactory, CaseInsensitive) {
  auto mixed = CreatePlugin("PlAiN", "");
  ASSERT_NE(mixed, nullptr);
  EXPECT_STREQ(mixed->GetName(), "plain");
  auto origin = CreatePlugin("ORIGIN", "x");
  ASSERT_NE(origin, nullptr);
  EXPECT_STREQ(origin->GetName(), "origin");
}

TEST(PluginFactory, UnknownNamesGiveNothing) {
  // Apart from letter case the match is exact: a leading or trailing space is not trimmed, and a
  // shortened name such as "auth_sha1" does not select a longer one.
  for (const char* name : {"", "none", "auth_sha1", "http", "tls1.2_ticket", "origin ", " plain", "auth_chain_b"}) {
    EXPECT_EQ(CreatePlugin(name, ""), nullptr) << '"' << name << '"';
  }
}

TEST(PluginFactory, PlainAndOriginIgnoreTheirParameter) {
  EXPECT_EQ(CreatePlugin("plain", "abc")->Parameter(), "");
  EXPECT_EQ(CreatePlugin("origin", "abc")->Parameter(), "");
}

TEST(PluginFactory, InstanceNumbersIncrease) {
  auto a = CreatePlugin("plain", "");
  auto b = CreatePlugin("origin", "");
  EXPECT_GT(a->InstanceNumber(), 0u);
  // Compares the two numbers only with each other, because other tests in the same process may
  // already have created plug-ins.
  EXPECT_EQ(b->InstanceNumber(), a->InstanceNumber() + 1);
}

TEST(PluginPassThrough, PlainAndOriginLeaveEveryByte) {
  Bytes data = FromHex("01 0a 01 02 03 00 50 68 65 6c 6c 6f");
  for (const char* name : {"plain", "origin"}) {
    auto plugin = CreatePlugin(name, "");
    EXPECT_EQ(plugin->GetSharedData(), nullptr);
    EXPECT_EQ(plugin->Overhead(), 0);
    EXPECT_FALSE(plugin->IsProtocol());
    EXPECT_FALSE(plugin->IsAuthProtocol());
    for (Op op : {Op::PreEncrypt, Op::Encode, Op::Decode, Op::PostDecrypt, Op::UdpPreEncrypt, Op::UdpPostDecrypt}) {
      // All six operations run on the same instance, so none may leave state behind that changes
      // what a later one returns.
      Result r = RunOp(*plugin, op, data);
      EXPECT_TRUE(r.ok);
      EXPECT_EQ(r.data, data);
      EXPECT_EQ(r.sendBack, 0);
    }
    Result empty = RunOp(*plugin, Op::Encode, {});
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.data.empty());
  }
}

TEST(PluginFactory, ProtocolAndObfuscatorNamesWorkInEitherPosition) {
  // The factory does not know the position; a plug-in placed in the other one keeps the
  // defaults of the operations it does not override.
  Bytes data = FromHex("01 7f 00 00 01 00 50 61 62 63");
  auto protocolAsObfs = CreatePlugin("auth_sha1_v4", "");
  ASSERT_NE(protocolAsObfs, nullptr);
  // auth_sha1_v4 does its work in PreEncrypt and PostDecrypt, so Encode and Decode must hand the
  // bytes through. The http_simple half below checks the reverse.
  EXPECT_EQ(RunOp(*protocolAsObfs, Op::Encode, data).data, data);
  EXPECT_EQ(RunOp(*protocolAsObfs, Op::Decode, data).data, data);
  auto obfsAsProtocol = CreatePlugin("http_simple", "");
  ASSERT_NE(obfsAsProtocol, nullptr);
  EXPECT_EQ(RunOp(*obfsAsProtocol, Op::PreEncrypt, data).data, data);
  EXPECT_EQ(RunOp(*obfsAsProtocol, Op::PostDecrypt, data).data, data);
}

TEST(PluginServerInfoTest, DefaultsAndCopy) {
  PluginServerInfo fresh;
  EXPECT_EQ(fresh.tcpMss, 1452);
  EXPECT_EQ(fresh.port, 0);
  EXPECT_EQ(fresh.ivLength, 0);

  auto plugin = CreatePlugin("plain", "");
  Bytes iv(16, 0x11), key(32, 0x22);
  PluginServerInfo info = MakeServerInfo(*plugin, iv, key, "host.example", 443, "obfs.param", 9);
  // Set apart from ivLength, which stays 16, so the checks below show that the two lengths are
  // copied independently.
  info.receiveIVLength = 0;
  plugin->SetServerInfo(info);
  const PluginServerInfo& got = plugin->ServerInfo();
  EXPECT_EQ(got.host, "host.example");
  EXPECT_EQ(got.port, 443);
  EXPECT_EQ(got.parameter, "obfs.param");
  EXPECT_EQ(got.ivLength, 16);
  EXPECT_EQ(ToHex(got.iv, 16), ToHex(iv));
  EXPECT_EQ(got.keyLength, 32);
  EXPECT_EQ(ToHex(got.key, 32), ToHex(key));
  EXPECT_EQ(got.receiveIVLength, 0);
  EXPECT_EQ(got.tcpMss, 1452);
  EXPECT_EQ(got.headLength, 30);
  EXPECT_EQ(got.overhead, 9);
  EXPECT_EQ(got.bufferSize, 65507u);
  plugin->SetHeadLength(7);
  EXPECT_EQ(plugin->ServerInfo().headLength, 7);
}

TEST(PluginReset, CopiesOnlyGivenIvAndKey) {
  auto plugin = CreatePlugin("plain", "");
  Bytes iv(16, 0x11), key(32, 0x22);
  plugin->SetServerInfo(MakeServerInfo(*plugin, iv, key));
  Bytes newIv(12, 0x33);
  // A null pointer with length 0 means "keep what is there". The new IV is shorter than the old
  // one, so the stored length must drop from 16 to 12 while the key stays at 32 bytes.
  plugin->Reset(newIv.data(), 12, nullptr, 0);
  EXPECT_EQ(plugin->ServerInfo().ivLength, 12);
  EXPECT_EQ(plugin->ServerInfo().iv[0], 0x33);
  EXPECT_EQ(plugin->ServerInfo().keyLength, 32);
  EXPECT_EQ(plugin->ServerInfo().key[0], 0x22);
  Bytes newKey(16, 0x44);
  plugin->Reset(nullptr, 0, newKey.data(), 16);
  EXPECT_EQ(plugin->ServerInfo().keyLength, 16);
  EXPECT_EQ(plugin->ServerInfo().key[0], 0x44);
  // The key-only Reset must not bring back the earlier 16-byte IV length.
  EXPECT_EQ(plugin->ServerInfo().ivLength, 12);
}

// A CObfsBase-derived plug-in built directly, so these tests do not depend on which
// auth plug-ins exist.
class TestBasePlugin : public CObfsBase {
 public:
  // Passes a fixed name and an empty parameter straight to the base class and overrides nothing,
  // so the tests see the behaviour of CObfsBase alone.
  TestBasePlugin() : CObfsBase("test_base", "") {}
};

TEST(PluginAuthData, OneProcessWideObjectCreatedOnFirstUse) {
  TestBasePlugin a, b;
  ASSERT_NE(a.GetSharedData(), nullptr);
  EXPECT_EQ(a.GetSharedData(), b.GetSharedData());
  // Calling InitSharedData again must return the existing object; a new one would split the
  // identity between plug-ins.
  EXPECT_EQ(a.InitSharedData(), a.GetSharedData());
}

TEST(PluginAuthData, ResetOfAnyBasePluginRedrawsTheIdentity) {
  TestBasePlugin a;
  CAuthData* shared = a.GetSharedData();
  uint8_t before[8];
  std::memcpy(before, shared->clientId, 8);
  uint32_t connectionBefore = shared->connectionId;
  // Reset gets neither IV nor key, so redrawing the identity cannot depend on being given new
  // ones. The identity is shared, so this affects every plug-in that uses it.
  a.Reset(nullptr, 0, nullptr, 0);
  // 64 random bits: equal only with negligible probability.
  EXPECT_TRUE(std::memcmp(before, shared->clientId, 8) != 0 || connectionBefore != shared->connectionId);
  EXPECT_LE(shared->connectionId, 0xFFFFFFu);
}

TEST(PluginAuthData, RegenerateKeepsLow24BitsOfTheConnectionId) {
  // Has to exist before Regenerate runs, since it makes the random bytes predictable.
  DeterministicSeams seams;
  CAuthData data;
  data.Regenerate();
  // Counter source: bytes 3, 10, 17, ... ; the client id takes 8, the connection id 4.
  EXPECT_EQ(ToHex(data.clientId, 8), "030a11181f262d34");
  // After the eight client id bytes the source continues with 3b 42 49 50. Read low byte first
  // they give 0x5049423b, and clearing the top byte leaves 0x0049423b.
  EXPECT_EQ(data.connectionId, 0x0049423bu);  // 0x5049423b without its top byte
}

TEST(PluginAuthData, RegenerateIfExhaustedOnlyAboveThreshold) {
  CAuthData data;
  data.Regenerate();
  // The limit itself must survive and only the next value up triggers a redraw. A redrawn id has
  // at most 24 bits, so the last check cannot pass with the old value still in place.
  data.connectionId = 0xFF000000u;
  data.RegenerateIfExhausted();
  EXPECT_EQ(data.connectionId, 0xFF000000u);
  data.connectionId = 0xFF000001u;
  data.RegenerateIfExhausted();
  EXPECT_LE(data.connectionId, 0xFFFFFFu);
}

TEST(PluginAuthData, NextConnectionIdIncrementsAtomically) {
  CAuthData data;
  data.connectionId = 41;
  // Returns the value after the increment, not before it, and stores the same number. This matches
  // the first packets, which carry the previous connection id plus one.
  EXPECT_EQ(data.NextConnectionId(), 42u);
  EXPECT_EQ(data.connectionId, 42u);
}

}  // namespace
