// Remote configuration against the demo service: first start with and without
// network, the mirror refresh (fail, unparsable, good), and a stored file that does not parse.

#include <gtest/gtest.h>

#include "common/files.h"
#include "common/payload.h"
#include "service/http_client.h"
#include "service/json_util.h"
#include "service/remote_config.h"
#include "test_support.h"

namespace quorvex {
namespace {

// Drives FetchRemoteConfig through its outcomes: exit when a first start yields no usable file, a
// bootstrap download followed by a mirror refresh, and a run that works from a stored main.dat.
// The suite shares one DemoService, while each test has its own temporary folder, so main.dat in
// that folder is both the starting state and the evidence. Tests seed it through OwnConfig, whose
// login URL differs from the service's, which shows which configuration was loaded and which was
// written. The CA override from SetUp has to be in place before a fetch, because the service
// certificate is checked against it.
class RemoteConfigTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HttpGlobalInit();
    service_ = new test::DemoService();
    ASSERT_TRUE(service_->Start());
  }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  void SetUp() override { ca_ = std::make_unique<test::ScopedEnv>("QUORVEX_CA_BUNDLE", test::Certificates().ca); }

  std::string MainDat() const { return dir_.Path() + "main.dat"; }
  // Nothing listens on the port, so the connection fails; this stands for a missing network or a
  // dead mirror.
  std::string DownUrl() const { return "https://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/main.dat"; }
  // A sealed configuration of the test's own, to tell it from the service's.
  static std::string OwnConfig(const std::vector<std::string>& mirrors) {
    Json::Value config(Json::objectValue);
    config["loginURL"] = "https://own.example/login";
    // Setting the array explicitly keeps "mainURL" present as an empty list when no mirrors are
    // given. The loop then appends in the given order, which is the order the refresh works
    // through.
    config["mainURL"] = Json::Value(Json::arrayValue);
    for (const std::string& mirror : mirrors) config["mainURL"].append(mirror);
    return EncryptPayload(StyledJson(config));
  }

  static test::DemoService* service_;
  test::TempFolder dir_{"remote"};
  std::unique_ptr<test::ScopedEnv> ca_;
};
test::DemoService* RemoteConfigTest::service_ = nullptr;

TEST_F(RemoteConfigTest, FirstStartWithoutNetworkExitsAndLeavesNoFile) {
  CRemoteConfig config;
  const RemoteConfigOutcome outcome = FetchRemoteConfig(dir_.Path(), DownUrl(), config);
  EXPECT_TRUE(outcome.exit);
  // An exit outcome carries no result, so a caller has to look at exit before it dereferences
  // result.
  EXPECT_EQ(outcome.result, nullptr);
  EXPECT_FALSE(PathExists(MainDat()));
}

TEST_F(RemoteConfigTest, FirstStartWithUntrustedServiceExits) {
  // The service is up and only the CA differs from the fixture's, so the failure comes from
  // certificate verification. The local override ends before the one held in ca_.
  test::ScopedEnv other("QUORVEX_CA_BUNDLE", test::Certificates().other_ca);
  CRemoteConfig config;
  EXPECT_TRUE(FetchRemoteConfig(dir_.Path(), service_->Url("/update/main.dat"), config).exit);
  EXPECT_FALSE(PathExists(MainDat()));
}

TEST_F(RemoteConfigTest, BootstrapThatDoesNotParseIsDeleted) {
  CRemoteConfig config;
  // The download itself succeeds here. The file has to go because a main.dat that exists is taken
  // as it is on the next start, and a broken one would then block the bootstrap for good.
  EXPECT_TRUE(FetchRemoteConfig(dir_.Path(), service_->Url("/mirror/broken/main.dat"), config).exit);
  EXPECT_FALSE(PathExists(MainDat()));
}

TEST_F(RemoteConfigTest, FirstStartFetchesBootstrapAndRefreshes) {
  CRemoteConfig config;
  const RemoteConfigOutcome outcome = FetchRemoteConfig(dir_.Path(), service_->Url("/update/main.dat"), config);
  ASSERT_FALSE(outcome.exit);
  ASSERT_NE(outcome.result, nullptr);
  EXPECT_EQ(outcome.result->code, 1);
  EXPECT_TRUE(FileExists(MainDat()));
  EXPECT_FALSE(PathExists(dir_.Path() + "main.tmp"));
  EXPECT_EQ(config.loginURL, service_->Url("/api/login"));
  EXPECT_EQ(config.regURL, service_->Url("/api/register"));
  EXPECT_EQ(config.forgetURL, service_->Url("/api/forget"));
  EXPECT_EQ(config.connectURL, service_->Url("/api/connect"));
  EXPECT_EQ(config.payURL, service_->Url("/pay"));
  EXPECT_EQ(config.downloadURL, service_->Url("/download/"));
  EXPECT_EQ(config.mainURL.size(), 2u);
  // Checked with count first, since indexing a map with a missing key would insert an empty entry.
  ASSERT_EQ(config.windows.count("bak.pac"), 1u);
  EXPECT_EQ(config.windows["bak.pac"].size(), 32u);
}

TEST_F(RemoteConfigTest, ThreeMirrorsFailUnparsableGood) {
  // The refresh meets a refused connection, then a body that does not parse, then a good file;
  // neither of the first two may stop it from reaching the third.
  ASSERT_EQ(WriteFileText(MainDat(), OwnConfig({DownUrl(), service_->Url("/mirror/broken/main.dat"),
                                                service_->Url("/mirror/good/main.dat")})),
            1);
  CRemoteConfig config;
  // The bootstrap address is dead as well, so a run that does not exit proves that the stored file
  // was used.
  const RemoteConfigOutcome outcome = FetchRemoteConfig(dir_.Path(), DownUrl(), config);
  ASSERT_FALSE(outcome.exit);
  EXPECT_EQ(outcome.result->code, 1);
  EXPECT_EQ(config.loginURL, "https://own.example/login");  // this run uses the stored file
  CRemoteConfig stored;
  ASSERT_TRUE(ReadRemoteConfig(ReadFileText(MainDat()), stored));
  EXPECT_EQ(stored.loginURL, service_->Url("/api/login"));  // replaced by the third mirror
  EXPECT_FALSE(PathExists(dir_.Path() + "main.tmp"));
}

TEST_F(RemoteConfigTest, UnparsableLastMirrorStillCountsAsSuccess) {
  // The only mirror answers, but with content that cannot be used. The download decides the code,
  // so it is 1, while the parse decides the replacement, so main.dat stays as it was.
  const std::string own = OwnConfig({service_->Url("/mirror/broken/main.dat")});
  ASSERT_EQ(WriteFileText(MainDat(), own), 1);
  CRemoteConfig config;
  const RemoteConfigOutcome outcome = FetchRemoteConfig(dir_.Path(), DownUrl(), config);
  EXPECT_EQ(outcome.result->code, 1);
  EXPECT_EQ(ReadFileText(MainDat()), own);
}

TEST_F(RemoteConfigTest, OnlyMirrorFailsKeepsOldFileAndReports) {
  // Here the download itself fails, which gives code -1, unlike an answer that merely does not
  // parse. The run still goes on, as the stored configuration remains usable.
  const std::string own = OwnConfig({service_->Url("/mirror/missing/main.dat")});
  ASSERT_EQ(WriteFileText(MainDat(), own), 1);
  CRemoteConfig config;
  const RemoteConfigOutcome outcome = FetchRemoteConfig(dir_.Path(), DownUrl(), config);
  ASSERT_FALSE(outcome.exit);
  EXPECT_EQ(outcome.result->code, -1);
  EXPECT_EQ(outcome.result->message, "Check the network, please open it again!");
  EXPECT_EQ(ReadFileText(MainDat()), own);
  EXPECT_EQ(config.loginURL, "https://own.example/login");
  EXPECT_FALSE(PathExists(dir_.Path() + "main.tmp"));
}

TEST_F(RemoteConfigTest, StoredFileThatDoesNotParseLeavesUrlsEmpty) {
  // The bootstrap depends on whether main.dat exists, not on whether it parses: the bootstrap URL
  // given below works, yet the garbage stays in place.
  ASSERT_EQ(WriteFileText(MainDat(), "garbage that is no sealed configuration"), 1);
  CRemoteConfig config;
  const RemoteConfigOutcome outcome = FetchRemoteConfig(dir_.Path(), service_->Url("/update/main.dat"), config);
  ASSERT_FALSE(outcome.exit);
  EXPECT_EQ(outcome.result->code, 1);  // empty mirror list: success
  EXPECT_EQ(config.loginURL, "");
  EXPECT_TRUE(config.mainURL.empty());
  EXPECT_EQ(ReadFileText(MainDat()), "garbage that is no sealed configuration");  // no bootstrap re-fetch
}

TEST(RemoteConfigReadTest, AbsentMembersAndReplacement) {
  CRemoteConfig config;
  config.mainURL = {"old"};
  config.windows["old"] = "x";
  // Values are replaced, not merged, so both "old" entries disappear. Elements of the wrong type
  // are dropped instead of converted: ["a", 5, "b"] becomes a and b, and the window entry with the
  // number 1 is left out. The absent regURL reads as an empty string.
  ASSERT_TRUE(ReadRemoteConfig(EncryptPayload(R"({"loginURL": "L", "mainURL": ["a", 5, "b"],
      "windows": {"quorvex": "0123", "bad": 1}})"),
                               config));
  EXPECT_EQ(config.loginURL, "L");
  EXPECT_EQ(config.regURL, "");
  EXPECT_EQ(config.mainURL, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(config.windows.size(), 1u);
  EXPECT_EQ(config.windows["quorvex"], "0123");
  EXPECT_FALSE(ReadRemoteConfig("", config));
  EXPECT_EQ(config.loginURL, "L");  // untouched
}

}  // namespace
}  // namespace quorvex
