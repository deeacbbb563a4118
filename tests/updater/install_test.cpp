// Installing a checked download: all or nothing, permission bits kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "file_install.h"
#include "updater_fixture.h"

namespace quorvex::update {
namespace {

using test::FileMode;
using test::ReadFile;
using test::WriteFile;

// Files of a folder other than `except`.
std::vector<std::string> Leftovers(const std::string& folder, const std::vector<std::string>& except) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(except.begin(), except.end(), name) == except.end()) found.push_back(name);
  }
  return found;
}

TEST(InstallFile, ReplacesContentAndKeepsPermissionBits) {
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
  int n = 0;
  for (const auto& c : cases) {
    const std::string staged = folder.Path() + "staged" + std::to_string(n);
    const std::string target = folder.Path() + "target" + std::to_string(n++);
    WriteFile(staged, c.content);
    if (c.old_mode != 0) WriteFile(target, "old content that is longer than the new one", c.old_mode);
    ASSERT_TRUE(InstallFile(staged, target)) << target;
    EXPECT_EQ(ReadFile(target), c.content);
    EXPECT_EQ(FileMode(target), c.new_mode) << target;
  }
  // Nothing but the staged files and the targets: no temporary file is left beside them.
  for (const std::string& name : Leftovers(folder.Path(), {}))
    EXPECT_TRUE(name.rfind("staged", 0) == 0 || name.rfind("target", 0) == 0) << name;
}

TEST(InstallFile, FailureLeavesTheOldFileAndNoTemporary) {
  test::TempFolder folder("install");
  const std::string target = folder.Path() + "program";
  WriteFile(target, "old program", 0755);
  // No source, and a target that is a folder.
  EXPECT_FALSE(InstallFile(folder.Path() + "absent", target));
  WriteFile(folder.Path() + "staged", "new");
  std::filesystem::create_directory(folder.Path() + "a-folder");
  EXPECT_FALSE(InstallFile(folder.Path() + "staged", folder.Path() + "a-folder"));
  EXPECT_FALSE(InstallFile(folder.Path() + "staged", folder.Path() + "missing-folder/x"));
  EXPECT_EQ(ReadFile(target), "old program");
  EXPECT_EQ(Leftovers(folder.Path(), {"program", "staged", "a-folder"}), std::vector<std::string>{});
}

// A full disk in the middle of the copy (a file size limit in a child process makes the
// write fail the same way): the old program stays whole and executable.
TEST(InstallFile, FullDiskMidwayLeavesTheOldProgram) {
  test::TempFolder folder("install");
  const std::string target = folder.Path() + "program";
  const std::string old_program(300 * 1024, 'o');
  WriteFile(target, old_program, 0755);
  WriteFile(folder.Path() + "staged", std::string(2 * 1024 * 1024, 'n'));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024 * 1024, 1024 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(InstallFile(folder.Path() + "staged", target) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the install must report the failed write";
  EXPECT_EQ(ReadFile(target), old_program);
  EXPECT_EQ(FileMode(target), 0755u);
  EXPECT_EQ(Leftovers(folder.Path(), {"program", "staged"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace quorvex::update
