// Names of files from outside (the release's list, "update.json") stay inside their folder.

#include "common/confined_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "common/files.h"
#include "folder_fixture.h"

namespace quorvex {
namespace {

TEST(ConfinedPath, NamesNormalisedOrRefused) {
  const struct {
    const char* name;
    const char* normalised;  // "" = refused
  } cases[] = {
      {"quorvex", "quorvex"},
      {"lib/x/data.bin", "lib/x/data.bin"},
      {"lib\\y\\data.bin", "lib/y/data.bin"},
      {"font\\RobotoRegular.ttf", "font/RobotoRegular.ttf"},
      {"lib\\mixed/data.bin", "lib/mixed/data.bin"},
      {"./a//b/./c.txt", "a/b/c.txt"},  // empty and "." parts
      {"a\\\\b", "a/b"},
      {"a.b..c", "a.b..c"},  // dots inside a part are a name, not a parent
      {"..data", "..data"},
      {"../escape", ""},
      {"..\\escape", ""},
      {"lib/../../escape", ""},
      {"lib/../inside", ""},  // a ".." is refused even where it would stay inside
      {"lib/..", ""},
      {"..", ""},
      {"/tmp/abs", ""},
      {"\\tmp\\abs", ""},
      {"//server/share/x", ""},
      {"C:\\Windows\\x.dll", ""},
      {"c:x.dll", ""},
      {"lib/", ""},
      {"lib\\", ""},
      {"", ""},
      {".", ""},
      {"./", ""},
  };
  const std::string root = "/nonexistent-root/";
  for (const auto& c : cases) {
    EXPECT_EQ(NormaliseRelativeName(c.name), c.normalised) << '"' << c.name << '"';
    // Without a folder on the disk the location is the name's own: refused names stay refused.
    const std::string expected = *c.normalised == '\0' ? std::string() : root + c.normalised;
    EXPECT_EQ(ConfinedPath(root, c.name), expected) << '"' << c.name << '"';
  }
}

using ConfinedThroughLinks = test::FolderTest;

TEST_F(ConfinedThroughLinks, SymbolicLinksOutOfTheFolderAreRefused) {
  const std::string root = Path("root") + "/";
  const std::string outside = Path("outside") + "/";
  ASSERT_TRUE(CreateFolders(root + "lib/inner"));
  ASSERT_TRUE(CreateFolders(outside));
  ASSERT_EQ(::symlink(outside.c_str(), (root + "out").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "file.bin").c_str(), (root + "file-link").c_str()), 0);
  ASSERT_EQ(::symlink((root + "lib/inner").c_str(), (root + "in").c_str()), 0);
  ASSERT_EQ(::symlink("loop", (root + "loop").c_str()), 0);
  const struct {
    const char* name;
    bool inside;
  } cases[] = {
      {"new/folder/file.bin", true},  {"lib/inner/file.bin", true}, {"in/file.bin", true},
      {"in\\file.bin", true},         {"out/file.bin", false},      {"out\\file.bin", false},
      {"out/deeper/file.bin", false}, {"file-link", false},         {"loop/file.bin", false},
  };
  for (const auto& c : cases) {
    const std::string expected = c.inside ? root + NormaliseRelativeName(c.name) : std::string();
    EXPECT_EQ(ConfinedPath(root, c.name), expected) << c.name;
  }
  EXPECT_EQ(ConfinedPath(root, ""), "") << "the folder itself is not a file of it";
  EXPECT_EQ(ConfinedPath("", "quorvex"), "");
}

}  // namespace
}  // namespace quorvex
