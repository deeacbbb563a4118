// Installing checked downloads as one change: permission bits kept, and either every file in
// place or every target as it was, with nothing left beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "file_install.h"
#include "support/file_size_limit.h"
#include "updater_fixture.h"

namespace quorvex::update {
namespace {
namespace fs = std::filesystem;

using test::FileMode;
using test::ReadFile;
using test::WriteFile;

// Every entry below `folder`: a file's bytes and mode, "<folder>" for a folder.
std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    entries[fs::relative(entry.path(), folder).generic_string()] =
        entry.is_directory() ? "<folder>" : ReadFile(path) + " mode " + std::to_string(FileMode(path));
  }
  return entries;
}

TEST(Installation, ReplacesContentAndKeepsPermissionBits) {
  test::TempFolder staging("staging");
  test::TempFolder folder("install");
  const struct {
    const char* content;
    unsigned old_mode;  // 0: no old file
    unsigned new_mode;
  } cases[] = {
      {"new program bytes", 0755, 0755},  // an executable stays executable
      {"new data", 0600, 0600},
      {"\x7f"
       "ELF new program",
       0, 0755},  // a new program is executable
      {"#!/bin/sh\necho new\n", 0, 0755},
      {"plain new file", 0, 0644},
      {"", 0640, 0640},  // an empty release file is still a file
  };
  CInstallation installation;
  std::map<std::string, std::string> expected;
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "target" + std::to_string(n);
    const std::string staged = staging.Path() + "staged" + std::to_string(n++);
    WriteFile(staged, c.content);
    if (c.old_mode != 0) WriteFile(folder.Path() + name, "old content that is longer than the new one", c.old_mode);
    ASSERT_TRUE(installation.Add(staged, folder.Path() + name)) << name;
    expected[name] = std::string(c.content) + " mode " + std::to_string(c.new_mode);
  }
  ASSERT_TRUE(installation.Commit());
  // Nothing but the targets: no temporary or old file is left beside them.
  EXPECT_EQ(Contents(folder.Path()), expected);
}

// A source that cannot be read, a folder in the target's place, a full disk in the middle of
// the copy (a file size limit in a child process makes the write fail the same way): the
// installation fails before any target changes, and what it wrote for the files added before
// (and the folders it made for them) goes again.
TEST(Installation, AFileThatCannotBeAddedChangesNothing) {
  test::TempFolder staging("staging");
  WriteFile(staging.Path() + "first", "new first");
  WriteFile(staging.Path() + "big", std::string(2 * 1024 * 1024, 'n'));
  const struct {
    const char* what;
    std::string source;                               // of the second file
    std::function<void(const std::string&)> prepare;  // the client's folder
    bool full_disk;
  } cases[] = {
      {"unreadable source", staging.Path() + "absent", [](const std::string&) {}, false},
      {"a folder in place", staging.Path() + "big",
       [](const std::string& folder) {
         fs::remove(folder + "second");
         fs::create_directories(folder + "second/inner");
       },
       false},
      {"full disk", staging.Path() + "big", [](const std::string&) {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder folder("install");
    WriteFile(folder.Path() + "second", std::string(300 * 1024, 'o'), 0755);
    c.prepare(folder.Path());
    const std::map<std::string, std::string> before = Contents(folder.Path());
    const auto add_both = [&] {
      CInstallation installation;
      return installation.Add(staging.Path() + "first", folder.Path() + "new/folder/first") &&
             installation.Add(c.source, folder.Path() + "second");
    };
    if (c.full_disk)
      EXPECT_EQ(test::RunWithFileSizeLimit(1024 * 1024, add_both), 1) << "the failed write must be reported";
    else
      EXPECT_FALSE(add_both());
    EXPECT_EQ(Contents(folder.Path()), before);
  }
}

// A step of the renames that fails (the written file gone, a folder put where a file goes)
// puts back every file replaced before it, removes the new ones and the folders made for them.
TEST(Installation, AFailedReplaceUndoesTheOthers) {
  test::TempFolder staging("staging");
  for (const char* name : {"a", "b", "c"}) WriteFile(staging.Path() + name, std::string("new ") + name);
  const struct {
    const char* what;
    const char* failing;   // the target whose step fails
    bool folder_in_place;  // else the file written beside it is removed
  } cases[] = {
      {"second loses its written file", "b", false},
      {"a folder where the second goes", "b", true},
      {"third loses its written file", "sub/c", false},
      {"a folder where the third goes", "sub/c", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder folder("install");
    WriteFile(folder.Path() + "a", "old a", 0755);
    WriteFile(folder.Path() + "b", "old b", 0600);
    const std::map<std::string, std::string> old = Contents(folder.Path());
    CInstallation installation;
    ASSERT_TRUE(installation.Add(staging.Path() + "a", folder.Path() + "a"));
    ASSERT_TRUE(installation.Add(staging.Path() + "b", folder.Path() + "b"));
    ASSERT_TRUE(installation.Add(staging.Path() + "c", folder.Path() + "sub/c"));

    const std::string target = folder.Path() + c.failing;
    std::map<std::string, std::string> expected = old;
    if (c.folder_in_place) {
      fs::remove(target);
      fs::create_directories(target);
      for (std::string part = c.failing; !part.empty(); part = fs::path(part).parent_path().generic_string())
        expected[part] = "<folder>";
    } else {
      // The written file is the hidden one beside the target.
      const std::string prefix = "." + fs::path(target).filename().string() + ".";
      size_t removed = 0;
      for (const auto& entry : fs::directory_iterator(fs::path(target).parent_path()))
        if (entry.path().filename().string().starts_with(prefix)) removed += fs::remove(entry.path()) ? 1 : 0;
      ASSERT_EQ(removed, 1u);
    }
    EXPECT_FALSE(installation.Commit());
    EXPECT_EQ(Contents(folder.Path()), expected);
  }
}

}  // namespace
}  // namespace quorvex::update
