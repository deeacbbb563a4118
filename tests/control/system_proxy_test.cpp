// Saving the user's own desktop proxy settings before a connect and putting them back
// exactly, also after a client was killed.

#include "control/system_proxy.h"

#include <gtest/gtest.h>
#include <json/value.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "common/files.h"
#include "fake_desktop_proxy.h"
#include "test_support.h"

namespace quorvex {
namespace {

DesktopProxySettings PointingAtUs() {
  DesktopProxySettings settings;
  settings.mode = "manual";
  settings.http = settings.https = {"127.0.0.1", 1881};
  return settings;
}

// A process that has ended (its pid is free, or taken by something unrelated).
int EndedPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

class SavedProxyTest : public ::testing::Test {
 protected:
  std::string Saved() const { return dir_.Path() + kSavedProxyFile; }
  void WriteSavedRecord(int owner, const DesktopProxySettings& settings) {
    ASSERT_EQ(WriteFileText(Saved(), "{\"owner\": " + std::to_string(owner) + ", \"settings\": " +
                                         Json::Value(SerializeProxySettings(settings)).toStyledString() + "}"),
              1);
  }
  test::TempFolder dir_{"saved-proxy"};
  test::FakeDesktopProxy desktop_;
};

TEST_F(SavedProxyTest, TeardownRestoresExactlyTheUsersSettings) {
  desktop_.current = test::UsersOwnProxy();
  ASSERT_TRUE(SaveUserProxySettings(desktop_, dir_.Path()));
  desktop_.current = PointingAtUs();  // what the connect did
  EXPECT_TRUE(ResetSystemProxy(desktop_, dir_.Path()));
  EXPECT_EQ(desktop_.current, test::UsersOwnProxy());
  EXPECT_FALSE(FileExists(Saved()));
  // A second reset has nothing to restore and leaves the settings alone.
  desktop_.current = PointingAtUs();
  EXPECT_FALSE(ResetSystemProxy(desktop_, dir_.Path()));
  EXPECT_EQ(desktop_.current, PointingAtUs());
}

TEST_F(SavedProxyTest, SecondSaveKeepsTheFirstSettings) {
  // A second connect (or one after a crash) finds the desktop pointing at us; saving that
  // would lose the user's own settings for good.
  desktop_.current = test::UsersOwnProxy();
  ASSERT_TRUE(SaveUserProxySettings(desktop_, dir_.Path()));
  desktop_.current = PointingAtUs();
  ASSERT_TRUE(SaveUserProxySettings(desktop_, dir_.Path()));
  ASSERT_TRUE(ResetSystemProxy(desktop_, dir_.Path()));
  EXPECT_EQ(desktop_.current, test::UsersOwnProxy());
}

TEST_F(SavedProxyTest, SavedFileIsPrivate) {
  desktop_.current = test::UsersOwnProxy();
  ASSERT_TRUE(SaveUserProxySettings(desktop_, dir_.Path()));
  EXPECT_EQ(std::filesystem::status(Saved()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(SavedProxyTest, NoDesktopSettingsMeansNothingSaved) {
  desktop_.available = false;
  EXPECT_FALSE(SaveUserProxySettings(desktop_, dir_.Path()));
  EXPECT_FALSE(FileExists(Saved()));
}

TEST_F(SavedProxyTest, LeftoverOfAKilledClientIsRestoredAtStart) {
  WriteSavedRecord(EndedPid(), test::UsersOwnProxy());
  desktop_.current = PointingAtUs();
  EXPECT_TRUE(RestoreLeftoverProxySettings(desktop_, dir_.Path()));
  EXPECT_EQ(desktop_.current, test::UsersOwnProxy());
  EXPECT_FALSE(FileExists(Saved()));
  EXPECT_EQ(SavedProxyOwner(dir_.Path()), 0);
}

TEST_F(SavedProxyTest, LeftoverOfARunningClientIsLeftAlone) {
  // A client of this folder: a program copied into it, still running.
  std::filesystem::copy_file("/bin/sleep", dir_.Path() + "sleep");
  const pid_t client = fork();
  if (client == 0) {
    execl((dir_.Path() + "sleep").c_str(), "sleep", "30", nullptr);
    _exit(127);
  }
  // Wait (bounded) until the child runs the copied program.
  for (int i = 0; i < 500 && !ClientOfFolderRunning(client, dir_.Path()); ++i) usleep(10000);
  ASSERT_TRUE(ClientOfFolderRunning(client, dir_.Path()));
  WriteSavedRecord(client, test::UsersOwnProxy());
  desktop_.current = PointingAtUs();
  EXPECT_FALSE(RestoreLeftoverProxySettings(desktop_, dir_.Path()));
  EXPECT_EQ(desktop_.current, PointingAtUs());
  EXPECT_EQ(SavedProxyOwner(dir_.Path()), client);
  kill(client, SIGKILL);
  waitpid(client, nullptr, 0);
  EXPECT_TRUE(RestoreLeftoverProxySettings(desktop_, dir_.Path()));
  EXPECT_EQ(desktop_.current, test::UsersOwnProxy());
}

TEST_F(SavedProxyTest, UnreadableRecordRestoresNothing) {
  ASSERT_EQ(WriteFileText(Saved(), "{\"owner\": 1, \"settings\": \"not a settings record\"}"), 1);
  desktop_.current = PointingAtUs();
  EXPECT_FALSE(RestoreLeftoverProxySettings(desktop_, dir_.Path()));
  EXPECT_EQ(desktop_.writes, 0);
}

TEST_F(SavedProxyTest, RestoreThatFailsKeepsTheRecord) {
  desktop_.current = test::UsersOwnProxy();
  ASSERT_TRUE(SaveUserProxySettings(desktop_, dir_.Path()));
  desktop_.available = false;
  EXPECT_FALSE(ResetSystemProxy(desktop_, dir_.Path()));
  EXPECT_TRUE(FileExists(Saved()));  // the next start tries again
}

}  // namespace
}  // namespace quorvex
