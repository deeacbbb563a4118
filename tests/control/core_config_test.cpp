// The VMess core's configuration document, member by member, and the refusals of
// WriteCoreConfig. The document is the only thing the core learns about the server, so every
// member is pinned: a renamed key or a number written as text makes v2ray ignore or refuse it.

#include <gtest/gtest.h>
#include <json/reader.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/files.h"
#include "control/core_process.h"
#include "control/vmess_core.h"
#include "test_support.h"

namespace quorvex {
namespace {

using test::TempFolder;

// EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function that
// returns a value. After a parse error the caller therefore goes on, with the test already marked
// as failed.
Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(text);
  EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors << "\n" << text;
  return value;
}

// "a.b[2].c" → the member; nullptr when absent.
const Json::Value* Find(const Json::Value& root, const std::string& path) {
  // Each round consumes one key or one index. For "a.b[2].c": key "a" ends at the dot, the dot is
  // skipped, key "b" ends at the bracket, index 2 moves i past "]", and "c" has no end mark, so i
  // becomes path.size() and the loop stops. An empty path gives the root itself.
  const Json::Value* at = &root;
  size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '.') ++i;
    if (path[i] == '[') {
      const size_t close = path.find(']', i);
      const unsigned index = static_cast<unsigned>(std::stoul(path.substr(i + 1, close - i - 1)));
      // Checked before indexing because the const operator[] answers an absent element with a null
      // value. The table expects null for many members, so an absent member must stay distinct
      // from one written as null; the isMember() test below does the same for keys.
      if (!at->isArray() || index >= at->size()) return nullptr;
      at = &(*at)[index];
      i = close + 1;
      continue;
    }
    const size_t end = path.find_first_of(".[", i);
    const std::string key = path.substr(i, end == std::string::npos ? std::string::npos : end - i);
    if (!at->isObject() || !at->isMember(key)) return nullptr;
    at = &(*at)[key];
    i = end == std::string::npos ? path.size() : end;
  }
  return at;
}

// Every member that is not an object (arrays of texts count as one value), by path.
void CollectLeaves(const Json::Value& value, const std::string& path, std::set<std::string>& leaves) {
  if (value.isObject()) {
    for (const std::string& key : value.getMemberNames()) {
      CollectLeaves(value[key], path.empty() ? key : path + "." + key, leaves);
    }
  } else if (value.isArray() && !value.empty() && value[0].isObject()) {
    // The index is written in Find()'s notation, so a path collected here, such as
    // "outbounds[0].tag", can be compared with the table's keys as text.
    for (unsigned i = 0; i < value.size(); ++i) CollectLeaves(value[i], path + "[" + std::to_string(i) + "]", leaves);
  } else {
    // Reached by texts, numbers, booleans and nulls, and by arrays that are empty or do not start
    // with an object. A null member thus leaves a path too, which is why the table has to list the
    // nulls.
    leaves.insert(path);
  }
}

// Starting from arrayValue makes an empty list give [] instead of null.
Json::Value Texts(std::initializer_list<const char*> items) {
  Json::Value array(Json::arrayValue);
  for (const char* item : items) array.append(item);
  return array;
}

// A default-constructed Json::Value is null. It equals a member written as null; a member that is
// absent shows up as nullptr from Find() instead.
const Json::Value kNull;

// A WebSocket + TLS server whose host and path carry blanks, as some share links do.
CVmessProfile WsTlsProfile() {
  CVmessProfile profile;
  profile.add = "vm.example.net";
  profile.port = 443;
  profile.id = "b831381d-6324-4d53-ad4f-8cda48b30811";
  profile.aid = 64;
  profile.net = "ws";
  // One blank lies inside the name, so trimming the ends would not do: the table expects
  // "cdn.example.net". The path likewise has to come out as "/raypath/x".
  profile.host = " cdn.example .net ";
  profile.path = "/ray path/ x";
  profile.tls = "tls";
  profile.ps = "remark that is not written";
  profile.type = "none";
  // `security` is not set and keeps the profile's default. That default must not be empty, since
  // WriteCoreConfig() has to accept this profile and the EmptySecurity case has to be refused.
  profile.v = 2;
  return profile;
}

// Every member of the document for WsTlsProfile(); nothing else may be present.
std::map<std::string, Json::Value> ExpectedDocument() {
  // The inbound port is a text, while the server's port and alterId are numbers. The profile's
  // host feeds both tlsSettings.serverName and the Host header; its address goes to vnext alone.
  // Settings that an outbound does not use are present as null, so "direct" has null for vnext,
  // servers and response, and "block" fills just the response.
  return {
      {"policy", kNull},
      {"log.access", ""},
      {"log.error", ""},
      {"log.loglevel", "none"},
      {"inbounds[0].tag", "proxy"},
      {"inbounds[0].port", "10808"},
      {"inbounds[0].listen", "127.0.0.1"},
      {"inbounds[0].protocol", "socks"},
      {"inbounds[0].sniffing.enabled", true},
      {"inbounds[0].sniffing.destOverride", Texts({"http", "tls"})},
      {"inbounds[0].settings.auth", "noauth"},
      {"inbounds[0].settings.udp", true},
      {"inbounds[0].settings.ip", kNull},
      {"inbounds[0].settings.address", kNull},
      {"inbounds[0].settings.clients", kNull},
      {"inbounds[0].streamSettings", kNull},
      {"outbounds[0].tag", "proxy"},
      {"outbounds[0].protocol", "vmess"},
      {"outbounds[0].settings.vnext[0].address", "vm.example.net"},
      {"outbounds[0].settings.vnext[0].port", 443},
      {"outbounds[0].settings.vnext[0].users[0].id", "b831381d-6324-4d53-ad4f-8cda48b30811"},
      {"outbounds[0].settings.vnext[0].users[0].alterId", 64},
      {"outbounds[0].settings.vnext[0].users[0].email", "core@quorvex.invalid"},
      {"outbounds[0].settings.vnext[0].users[0].security", "auto"},
      {"outbounds[0].settings.servers", kNull},
      {"outbounds[0].settings.response", kNull},
      {"outbounds[0].streamSettings.network", "ws"},
      {"outbounds[0].streamSettings.security", "tls"},
      {"outbounds[0].streamSettings.tlsSettings.allowInsecure", false},
      {"outbounds[0].streamSettings.tlsSettings.serverName", "cdn.example.net"},
      {"outbounds[0].streamSettings.tcpSettings", kNull},
      {"outbounds[0].streamSettings.kcpSettings", kNull},
      {"outbounds[0].streamSettings.httpSettings", kNull},
      {"outbounds[0].streamSettings.quicSettings", kNull},
      {"outbounds[0].streamSettings.wsSettings.connectionReuse", true},
      {"outbounds[0].streamSettings.wsSettings.path", "/raypath/x"},
      {"outbounds[0].streamSettings.wsSettings.headers.Host", "cdn.example.net"},
      {"outbounds[0].mux.enabled", true},
      {"outbounds[0].mux.concurrency", 8},
      {"outbounds[1].tag", "direct"},
      {"outbounds[1].protocol", "freedom"},
      {"outbounds[1].settings.vnext", kNull},
      {"outbounds[1].settings.servers", kNull},
      {"outbounds[1].settings.response", kNull},
      {"outbounds[1].streamSettings", kNull},
      {"outbounds[1].mux", kNull},
      {"outbounds[2].tag", "block"},
      {"outbounds[2].protocol", "blackhole"},
      {"outbounds[2].settings.vnext", kNull},
      {"outbounds[2].settings.servers", kNull},
      {"outbounds[2].settings.response.type", "http"},
      {"outbounds[2].streamSettings", kNull},
      {"outbounds[2].mux", kNull},
      {"stats", kNull},
      {"api", kNull},
      {"dns", kNull},
      {"routing.domainStrategy", "IPIfNonMatch"},
      {"routing.rules[0].type", "field"},
      {"routing.rules[0].port", kNull},
      {"routing.rules[0].ip", kNull},
      {"routing.rules[0].domain", kNull},
      {"routing.rules[0].inboundTag", Texts({"api"})},
      {"routing.rules[0].outboundTag", "api"},
  };
}

// Json::Value's == compares types too: "10808" differs from 10808, null from "".
TEST(CoreConfig, EveryMemberAsTheCoreReadsIt) {
  const std::string text = BuildCoreConfig(WsTlsProfile());
  const Json::Value document = Parse(text);
  const std::map<std::string, Json::Value> expected = ExpectedDocument();
  std::set<std::string> expected_paths;
  // This loop goes from the table to the document and finds missing members and wrong values. It
  // cannot see a member that the table lacks; the comparison of the two path sets after it does
  // that.
  for (const auto& [path, value] : expected) {
    expected_paths.insert(path);
    const Json::Value* actual = Find(document, path);
    // ASSERT, as the next line dereferences the pointer.
    ASSERT_NE(actual, nullptr) << path << " is missing";
    EXPECT_EQ(*actual, value) << path << " is " << actual->toStyledString();
  }
  std::set<std::string> actual_paths;
  CollectLeaves(document, "", actual_paths);
  EXPECT_EQ(actual_paths, expected_paths) << "members beyond (or short of) the table";
}

TEST(CoreConfig, CompactOneLineEndedByLineFeed) {
  const std::string text = BuildCoreConfig(WsTlsProfile());
  // Needed for the next check: with an empty text, find() gives npos and size() - 1 wraps round to
  // the same value, so the comparison would pass.
  ASSERT_FALSE(text.empty());
  // The first line feed must be the last character, which rules out both a second line and a
  // missing end.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  // Both searches run over the values as well as the layout. They can do so because the blanks in
  // the profile's host and path are removed before writing.
  EXPECT_EQ(text.find("  "), std::string::npos);
  EXPECT_EQ(text.find(": "), std::string::npos);
}

// How the profile's own fields change the document; all other members stay as in the table.
struct ProfileCase {
  // Becomes the last part of the test's name, so it must be unique within the suite and made of
  // letters and digits.
  const char* name;
  std::function<void(CVmessProfile&)> change;
  std::map<std::string, Json::Value> members;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const ProfileCase& c, std::ostream* out) { *out << c.name; }

class CoreConfigFromProfile : public testing::TestWithParam<ProfileCase> {};

TEST_P(CoreConfigFromProfile, Members) {
  // Each case changes a fresh copy, so cases do not build on one another.
  CVmessProfile profile = WsTlsProfile();
  GetParam().change(profile);
  const Json::Value document = Parse(BuildCoreConfig(profile));
  for (const auto& [path, value] : GetParam().members) {
    const Json::Value* actual = Find(document, path);
    ASSERT_NE(actual, nullptr) << path << " is missing";
    EXPECT_EQ(*actual, value) << path << " is " << actual->toStyledString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoreConfigFromProfile,
    testing::Values(ProfileCase{"WithoutTlsTheTlsSettingsAreNull",
                                [](CVmessProfile& p) { p.tls.clear(); },
                                {{"outbounds[0].streamSettings.security", ""},
                                 {"outbounds[0].streamSettings.tlsSettings", kNull},
                                 {"outbounds[0].streamSettings.wsSettings.headers.Host", "cdn.example.net"}}},
                    ProfileCase{"TcpKeepsTheWebSocketSettings",
                                [](CVmessProfile& p) {
                                  // wsSettings stays an object with empty texts here; it does not
                                  // turn into null as tlsSettings does without TLS.
                                  p.net = "tcp";
                                  p.host.clear();
                                  p.path.clear();
                                  p.tls.clear();
                                },
                                {{"outbounds[0].streamSettings.network", "tcp"},
                                 {"outbounds[0].streamSettings.wsSettings.path", ""},
                                 {"outbounds[0].streamSettings.wsSettings.headers.Host", ""},
                                 {"outbounds[0].streamSettings.wsSettings.connectionReuse", true}}},
                    ProfileCase{"TabsAreBlanksToo",
                                [](CVmessProfile& p) {
                                  p.host = "\tcdn.example.net\t";
                                  p.path = "/a\tb";
                                },
                                {{"outbounds[0].streamSettings.tlsSettings.serverName", "cdn.example.net"},
                                 {"outbounds[0].streamSettings.wsSettings.headers.Host", "cdn.example.net"},
                                 {"outbounds[0].streamSettings.wsSettings.path", "/ab"}}},
                    ProfileCase{"AddressAndIdAreWrittenAsGiven",
                                [](CVmessProfile& p) {
                                  p.add = "127.0.0.1";
                                  // The highest TCP port. With aid 0 below, it also shows that a
                                  // zero alterId is written as the number 0 and not left out.
                                  p.port = 65535;
                                  p.aid = 0;
                                },
                                {{"outbounds[0].settings.vnext[0].address", "127.0.0.1"},
                                 {"outbounds[0].settings.vnext[0].port", 65535},
                                 {"outbounds[0].settings.vnext[0].users[0].alterId", 0}}}),
    [](const testing::TestParamInfo<ProfileCase>& p) { return std::string(p.param.name); });

// A program folder with its "quorproxy/" core folder.
class CoreFolderTest : public testing::Test {
 protected:
  // Path() ends in a slash, so names are appended directly. A failed ASSERT in SetUp() keeps the
  // test body from running.
  void SetUp() override { ASSERT_TRUE(CreateFolders(folder_.Path() + "quorproxy")); }
  std::string Config() const { return folder_.Path() + "quorproxy/config.json"; }
  TempFolder folder_{"core-config"};
};

TEST_F(CoreFolderTest, WritesTheDocumentReadableByTheUserOnly) {
  // An older file of other permissions is replaced, not reused.
  ASSERT_EQ(WriteFileText(Config(), "old", 0644), 1);
  ASSERT_TRUE(WriteCoreConfig(folder_.Path(), WsTlsProfile()));
  // Byte for byte the builder's text, so what the tests above establish about BuildCoreConfig()
  // holds for the file as well.
  EXPECT_EQ(ReadFileText(Config()), BuildCoreConfig(WsTlsProfile()));
  struct stat info {};
  ASSERT_EQ(::stat(Config().c_str(), &info), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions: 0600 is read and
  // write for the owner.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  DeleteCoreConfig(folder_.Path());
  EXPECT_FALSE(PathExists(Config()));
  DeleteCoreConfig(folder_.Path());  // a missing file is no error
  EXPECT_FALSE(PathExists(Config()));
}

struct RefusedCase {
  const char* name;
  std::function<void(CVmessProfile&)> change;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface and not TestWithParam, because CoreFolderTest already derives from
// testing::Test and a second such base would be ambiguous.
class CoreConfigRefused : public CoreFolderTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(CoreConfigRefused, WritesNothing) {
  CVmessProfile profile = WsTlsProfile();
  GetParam().change(profile);
  // The folder exists and the unchanged profile is accepted by the test above, so the single
  // change is what causes the refusal.
  EXPECT_FALSE(WriteCoreConfig(folder_.Path(), profile));
  EXPECT_FALSE(PathExists(Config()));
}

INSTANTIATE_TEST_SUITE_P(Cases, CoreConfigRefused,
                         testing::Values(RefusedCase{"PortZero", [](CVmessProfile& p) { p.port = 0; }},
                                         RefusedCase{"NegativePort", [](CVmessProfile& p) { p.port = -443; }},
                                         RefusedCase{"EmptyAddress", [](CVmessProfile& p) { p.add.clear(); }},
                                         RefusedCase{"EmptyUserId", [](CVmessProfile& p) { p.id.clear(); }},
                                         RefusedCase{"EmptySecurity", [](CVmessProfile& p) { p.security.clear(); }}),
                         [](const testing::TestParamInfo<RefusedCase>& p) { return std::string(p.param.name); });

// A write that fails is reported, so the connect flow never starts a core on a missing file.
TEST(CoreConfigWrite, FailsWhenTheCoreFolderIsMissing) {
  // No "quorproxy" folder is made here. The profile is a valid one, so the false comes from the
  // write, and WriteCoreConfig() must not create the folder itself.
  TempFolder folder("core-nofolder");
  EXPECT_FALSE(WriteCoreConfig(folder.Path(), WsTlsProfile()));
  EXPECT_FALSE(PathExists(folder.Path() + "quorproxy/config.json"));
}

// One line feed at the end is optional; anything else beside the digits voids the whole record, so
// "12ab", " 12" and a second line give 0 and not a partial number. 99999999999 does not fit a
// 32-bit pid_t and gives 0 as well. Zero and negative numbers must not get through, because kill()
// takes them as process groups: 0 would signal the caller's own group and -17 the group 17.
TEST(CorePidFile, OnlyAPositivePidCounts) {
  TempFolder folder("core-pid");
  const std::string path = folder.Path() + "core.pid";
  EXPECT_EQ(ReadPidFile(path), 0) << "missing file";
  const std::vector<std::pair<std::string, pid_t>> cases = {
      {"4242\n", 4242}, {"4242", 4242}, {"0\n", 0},       {"-17\n", 0},         {"12ab\n", 0},
      {" 12\n", 0},     {"abc", 0},     {"4242\n9\n", 0}, {"99999999999\n", 0},
  };
  for (const auto& [text, pid] : cases) {
    ASSERT_EQ(WriteFileText(path, text), 1);
    EXPECT_EQ(ReadPidFile(path), pid) << "'" << text << "'";
  }
}

}  // namespace
}  // namespace quorvex
