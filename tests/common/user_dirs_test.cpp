// Where per-user files go: beside the programs for a folder installation, under the user's
// XDG base folders for a package installation (marked by "package-installation").

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "common/files.h"
#include "common/user_dirs.h"

namespace quorvex {
namespace {

// Sets or unsets one environment variable for the life of the object.
class EnvSetting {
 public:
  // The old value is copied into a string before the change, because the pointer from getenv may
  // not stay valid after setenv or unsetenv. A nullopt value means the variable is removed, which
  // is not the same as setting it to an empty text.
  EnvSetting(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // An empty old_ means the variable did not exist before, so it is removed again. Nested objects
  // for one name unwind correctly because C++ destroys them in reverse order.
  ~EnvSetting() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // A copy would restore the variable a second time, perhaps after a newer setting had been made.
  EnvSetting(const EnvSetting&) = delete;
  EnvSetting& operator=(const EnvSetting&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object. The tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

class UserDirsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("user_dirs_test_" + std::to_string(::getpid()));
    // Clears what an interrupted run with the same process id may have left, so that a stale
    // marker file cannot turn a folder installation into a package one.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "programs");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string Path(const std::string& name) const { return (root_ / name).string(); }
  // The trailing "/" matters: the marker's name is appended directly, and the folder installation
  // test expects this very text back.
  std::string Programs() const { return Path("programs") + "/"; }
  void MarkPackage() const { ASSERT_EQ(WriteFileText(Programs() + kPackageMarker, "package\n"), 1); }
  std::filesystem::path root_;
};

TEST_F(UserDirsTest, FolderInstallationKeepsEverythingBesideThePrograms) {
  EnvSetting config("XDG_CONFIG_HOME", Path("config"));
  EnvSetting home("HOME", Path("home"));
  for (UserFiles kind : {UserFiles::kConfig, UserFiles::kState, UserFiles::kCache})
    EXPECT_EQ(UserDataDirOf(Programs(), kind), Programs());
  // XDG_CONFIG_HOME is set but must have no effect without the marker, not even an empty folder
  // left behind.
  EXPECT_FALSE(FolderExists(Path("config/quorvex")));
}

TEST_F(UserDirsTest, PackageInstallationUsesTheXdgFolders) {
  MarkPackage();
  struct Case {
    const char* name;
    UserFiles kind;
    const char* variable;
    std::optional<std::string> setting;  // relative to the test's root when absolute
    std::string expected;                // relative to the test's root
  };
  const Case cases[] = {
      {"config from its setting", UserFiles::kConfig, "XDG_CONFIG_HOME", "/xdg-config", "xdg-config/quorvex/"},
      {"config, setting with a slash", UserFiles::kConfig, "XDG_CONFIG_HOME", "/xdg-config/", "xdg-config/quorvex/"},
      {"config by default", UserFiles::kConfig, "XDG_CONFIG_HOME", std::nullopt, "home/.config/quorvex/"},
      {"state from its setting", UserFiles::kState, "XDG_STATE_HOME", "/xdg-state", "xdg-state/quorvex/"},
      {"state by default", UserFiles::kState, "XDG_STATE_HOME", std::nullopt, "home/.local/state/quorvex/"},
      {"cache from its setting", UserFiles::kCache, "XDG_CACHE_HOME", "/xdg-cache", "xdg-cache/quorvex/"},
      {"cache, relative setting ignored", UserFiles::kCache, "XDG_CACHE_HOME", "relative", "home/.cache/quorvex/"},
  };
  EnvSetting home("HOME", Path("home"));
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::optional<std::string> setting = row.setting;
    // Absolute settings are moved below the test's root, so "/xdg-config" becomes root_ +
    // "/xdg-config". "relative" is passed on as it is, to show that it is ignored and HOME used
    // instead. A setting in the table must not be empty, since front() needs a character.
    if (setting && setting->front() == '/') setting = root_.string() + *setting;
    // Destroyed at the end of each round, so one row's setting does not leak into the next.
    EnvSetting variable(row.variable, setting);
    const std::string folder = UserDataDirOf(Programs(), row.kind);
    EXPECT_EQ(folder, Path(row.expected));
    // Made for the user alone.
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the nine permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The first two rows expect the same folder. Without this removal the second would find it
    // already made and would not test its creation.
    std::filesystem::remove_all(folder);
  }
}

TEST_F(UserDirsTest, TwoUsersOfOnePackageShareNothing) {
  MarkPackage();
  // With the setting absent, the folder must follow HOME. Each block below ends its own HOME
  // setting before the next begins.
  EnvSetting config("XDG_CONFIG_HOME", std::nullopt);
  std::string first, second;
  {
    EnvSetting home("HOME", Path("alice"));
    first = UserDataDirOf(Programs(), UserFiles::kConfig);
  }
  {
    EnvSetting home("HOME", Path("bob"));
    second = UserDataDirOf(Programs(), UserFiles::kConfig);
  }
  EXPECT_EQ(first, Path("alice/.config/quorvex/"));
  EXPECT_EQ(second, Path("bob/.config/quorvex/"));
}

}  // namespace
}  // namespace quorvex
