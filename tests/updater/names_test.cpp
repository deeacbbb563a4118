// Names from "update.json" are outside input: they must stay inside their folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/files.h"
#include "test_support.h"
#include "update_names.h"

namespace quorvex::update {
namespace {

TEST(UpdateNames, NormalisedOrRefused) {
  const struct {
    const char* name;
    const char* normalised;  // "" = refused
  } cases[] = {
      {"quorvex", "quorvex"},
      {"lib/x/data.bin", "lib/x/data.bin"},
      {"lib\\y\\data.bin", "lib/y/data.bin"},
      {"font\\RobotoRegular.ttf", "font/RobotoRegular.ttf"},
      {"./a//b/./c.txt", "a/b/c.txt"},
      {"a.b..c", "a.b..c"},  // dots inside a part are a name, not a parent
      {"../escape", ""},
      {"..\\escape", ""},
      {"lib/../../escape", ""},
      {"lib/..", ""},
      {"/tmp/abs", ""},
      {"\\tmp\\abs", ""},
      {"C:\\Windows\\x.dll", ""},
      {"c:x.dll", ""},
      {"lib/", ""},
      {"", ""},
      {".", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseName(c.name), c.normalised) << '"' << c.name << '"';
}

TEST(UpdateNames, ConfinedThroughSymbolicLinks) {
  test::TempFolder root("root");
  test::TempFolder outside("outside");
  ASSERT_TRUE(CreateFolders(root.Path() + "lib/inner"));
  ASSERT_EQ(::symlink(outside.Path().c_str(), (root.Path() + "out").c_str()), 0);
  ASSERT_EQ(::symlink((outside.Path() + "file.bin").c_str(), (root.Path() + "file-link").c_str()), 0);
  ASSERT_EQ(::symlink((root.Path() + "lib/inner").c_str(), (root.Path() + "in").c_str()), 0);
  ASSERT_EQ(::symlink("loop", (root.Path() + "loop").c_str()), 0);
  const struct {
    const char* relative;
    bool inside;
  } cases[] = {
      {"new/folder/file.bin", true},  {"lib/inner/file.bin", true}, {"in/file.bin", true},    {"out/file.bin", false},
      {"out/deeper/file.bin", false}, {"file-link", false},         {"loop/file.bin", false},
  };
  for (const auto& c : cases) {
    const std::string path = ConfinedPath(root.Path(), c.relative);
    EXPECT_EQ(path, c.inside ? root.Path() + c.relative : std::string()) << c.relative;
  }
  // The root itself is not a file of it.
  EXPECT_EQ(ConfinedPath(root.Path(), ""), "");
}

TEST(UpdateNames, DownloadUrlAndScheme) {
  EXPECT_EQ(DownloadUrl("https://h/dl/", "lib/y/data.bin"), "https://h/dl/lib/y/data.bin");
  // No separator is added: the base ends as the service wrote it.
  EXPECT_EQ(DownloadUrl("https://h/dl", "quorvex"), "https://h/dlquorvex");
  EXPECT_EQ(DownloadUrl("https://h/", "my file#1?.txt"), "https://h/my%20file%231%3F.txt");
  EXPECT_EQ(DownloadUrl("https://h/", "\xC3\xA9.txt"), "https://h/%C3%A9.txt");

  for (const char* url : {"http://h/", "https://h/", "HTTPS://h/"}) EXPECT_TRUE(IsHttpUrl(url)) << url;
  for (const char* url : {"ftp://h/", "file:///etc/", "https://", "h/x", ""}) EXPECT_FALSE(IsHttpUrl(url)) << url;
}

TEST(UpdateNames, StagingFolderFollowsXdgDataHome) {
  {
    test::ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(StagingFolder(), "/srv/data/Quorvex/update/");
  }
  test::ScopedEnv home("HOME", "/home/someone");
  for (const char* ignored : {"", "relative/data"}) {
    test::ScopedEnv xdg("XDG_DATA_HOME", ignored);
    EXPECT_EQ(StagingFolder(), "/home/someone/.local/share/Quorvex/update/") << '"' << ignored << '"';
  }
}

}  // namespace
}  // namespace quorvex::update
