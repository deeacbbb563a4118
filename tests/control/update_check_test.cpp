// The update check: which listed files differ, the folders it prepares for the updater,
// and the sealed "update.json" it writes.

#include "control/update_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "common/files.h"
#include "common/md5.h"
#include "common/payload.h"
#include "common/user_dirs.h"
#include "service/json_util.h"
#include "test_support.h"

namespace quorvex {
namespace {

class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(WriteFileText(dir_.Path() + "quorvex", "client v2"), 1);
    ASSERT_TRUE(CreateFolders(dir_.Path() + "font"));
    ASSERT_EQ(WriteFileText(dir_.Path() + "font/RobotoRegular.ttf", "font bytes"), 1);
    config_.downloadURL = "https://updates.example/release/";
  }
  // The members of "update.json", opened with the payload key.
  Json::Value UpdateJson() const {
    Json::Value document;
    EXPECT_TRUE(ParseJsonObject(DecryptPayload(ReadFileText(dir_.Path() + "update.json")), document));
    return document;
  }
  test::TempFolder dir_{"update-check"};
  CRemoteConfig config_;
};

TEST_F(UpdateCheckTest, AllCurrentWritesOnlyTheDownloadUrl) {
  config_.windows = {{"quorvex", Md5Hex("client v2")}, {"font\\RobotoRegular.ttf", Md5Hex("font bytes")}};
  const UpdateCheckResult result = CheckForUpdate(dir_.Path(), config_);
  EXPECT_FALSE(result.update_pending);
  EXPECT_TRUE(result.differing.empty());
  const Json::Value document = UpdateJson();
  EXPECT_EQ(document.getMemberNames(), std::vector<std::string>{"downURL"});
  EXPECT_EQ(document["downURL"].asString(), config_.downloadURL);
}

// The package manager owns a package installation's folder: a newer release is found, but
// no folder is made and no "update.json" written for the updater.
TEST_F(UpdateCheckTest, PackageInstallationIsOnlyCompared) {
  ASSERT_EQ(WriteFileText(dir_.Path() + kPackageMarker, "quorvex package\n"), 1);
  config_.windows = {{"quorvex", Md5Hex("client v3")}, {"lib\\new\\data.bin", Md5Hex("data")}};
  const UpdateCheckResult result = CheckForUpdate(dir_.Path(), config_);
  EXPECT_TRUE(result.package_installation);
  EXPECT_TRUE(result.update_pending);
  EXPECT_FALSE(result.written);
  EXPECT_EQ(result.differing, (std::vector<std::string>{"lib\\new\\data.bin", "quorvex"}));
  EXPECT_FALSE(PathExists(dir_.Path() + "update.json"));
  EXPECT_FALSE(PathExists(dir_.Path() + "lib"));
}

TEST_F(UpdateCheckTest, ChangedCapitalAndMissingFilesDiffer) {
  std::string capital = Md5Hex("font bytes");
  for (char& c : capital) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  config_.windows = {{"quorvex", Md5Hex("client v3")},        // changed
                     {"font/RobotoRegular.ttf", capital},     // the same file, written in capitals
                     {"lib\\new\\data.bin", Md5Hex("data")},  // missing, in a missing folder
                     {"bak.pac", Md5Hex("pac")}};             // missing
  const UpdateCheckResult result = CheckForUpdate(dir_.Path(), config_);
  EXPECT_TRUE(result.update_pending);
  EXPECT_EQ(result.differing,
            (std::vector<std::string>{"bak.pac", "font/RobotoRegular.ttf", "lib\\new\\data.bin", "quorvex"}));
  const Json::Value document = UpdateJson();
  EXPECT_EQ(document.size(), 5u);
  EXPECT_EQ(document["quorvex"].asString(), Md5Hex("client v3"));
  EXPECT_EQ(document["font/RobotoRegular.ttf"].asString(), capital);
  EXPECT_EQ(document["lib\\new\\data.bin"].asString(), Md5Hex("data"));
  // The updater will place the missing file: its folder exists now.
  EXPECT_TRUE(FolderExists(dir_.Path() + "lib/new"));
}

TEST_F(UpdateCheckTest, NamesOutsideTheProgramFolderAreRefused) {
  test::TempFolder outside("update-outside");
  const std::string escape = "../" + outside.Path().substr(outside.Path().rfind('/', outside.Path().size() - 2) + 1);
  config_.windows = {{escape + "made/x.bin", Md5Hex("x")},
                     {outside.Path() + "abs/x.bin", Md5Hex("x")},
                     {"lib\\..\\..\\x.bin", Md5Hex("x")},
                     {"quorvex", Md5Hex("client v3")}};
  const UpdateCheckResult result = CheckForUpdate(dir_.Path(), config_);
  EXPECT_EQ(result.differing, std::vector<std::string>{"quorvex"});
  EXPECT_EQ(result.refused.size(), 3u);
  EXPECT_FALSE(FolderExists(outside.Path() + "made"));
  EXPECT_FALSE(FolderExists(outside.Path() + "abs"));
  EXPECT_EQ(UpdateJson().size(), 2u);  // downURL and quorvex
}

// A folder through a symbolic link out of the program folder: the check neither hashes there
// nor creates folders there.
TEST_F(UpdateCheckTest, LinksOutOfTheProgramFolderAreRefused) {
  test::TempFolder outside("update-outside");
  ASSERT_EQ(::symlink(outside.Path().c_str(), (dir_.Path() + "out").c_str()), 0);
  config_.windows = {{"out/made/x.bin", Md5Hex("x")}, {"quorvex", Md5Hex("client v2")}};
  const UpdateCheckResult result = CheckForUpdate(dir_.Path(), config_);
  EXPECT_EQ(result.refused, std::vector<std::string>{"out/made/x.bin"});
  EXPECT_FALSE(result.update_pending);
  EXPECT_FALSE(FolderExists(outside.Path() + "made"));
}

// "update.json" that cannot be replaced (a folder in its place) is reported, and what was
// there stays.
TEST_F(UpdateCheckTest, AFailedWriteIsReported) {
  config_.windows = {{"quorvex", Md5Hex("client v3")}};
  EXPECT_TRUE(CheckForUpdate(dir_.Path(), config_).written);
  ASSERT_TRUE(DeleteFileAt(dir_.Path() + "update.json"));
  ASSERT_TRUE(CreateFolders(dir_.Path() + "update.json/"));
  const UpdateCheckResult result = CheckForUpdate(dir_.Path(), config_);
  EXPECT_FALSE(result.written);
  EXPECT_TRUE(result.update_pending);
  EXPECT_TRUE(FolderExists(dir_.Path() + "update.json"));
}

}  // namespace
}  // namespace quorvex
