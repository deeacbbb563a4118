// Replacing a record whole: the new content with the asked mode, or the old file untouched
// and nothing left beside it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/atomic_file.h"
#include "common/files.h"
#include "folder_fixture.h"
#include "support/file_size_limit.h"

namespace quorvex {
namespace {

using AtomicFileTest = test::FolderTest;

unsigned ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::string Bytes(const std::string& path) {
  std::string bytes;
  ReadFileBytes(path, bytes);
  return bytes;
}

TEST_F(AtomicFileTest, ReplacesWithExactlyTheAskedMode) {
  const mode_t umask_before = ::umask(077);  // a narrow umask must not narrow the asked mode
  const struct {
    const char* bytes;
    unsigned old_mode;  // 0: no old file
    unsigned mode;
  } cases[] = {
      {"new record", 0, 0600},
      {"new record", 0644, 0600},  // an older, wider file becomes private
      {"shared", 0600, 0644},
      {"", 0640, 0640},  // an empty record is still a record
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = Path("record" + std::to_string(n++));
    if (c.old_mode != 0) {
      ASSERT_EQ(WriteFileText(path, "old content, longer than the new one"), 1);
      ASSERT_EQ(::chmod(path.c_str(), c.old_mode), 0);
    }
    ASSERT_TRUE(WriteFileAtomic(path, c.bytes, c.mode)) << path;
    EXPECT_EQ(Bytes(path), c.bytes) << path;
    EXPECT_EQ(ModeOf(path), c.mode) << path;
  }
  ::umask(umask_before);
  EXPECT_EQ(Names(), (std::vector<std::string>{"record0", "record1", "record2", "record3"})) << "no temporary left";
}

TEST_F(AtomicFileTest, FailureLeavesTheTargetAndNoTemporary) {
  ASSERT_TRUE(CreateFolders(Path("a-folder")));
  ASSERT_EQ(WriteFileText(Path("a-folder/inside"), "kept"), 1);
  EXPECT_FALSE(WriteFileAtomic(Path("a-folder"), "x", 0644));
  EXPECT_FALSE(WriteFileAtomic(Path("missing/x"), "x", 0644));
  EXPECT_FALSE(WriteFileAtomic("", "x", 0644));
  EXPECT_EQ(Bytes(Path("a-folder/inside")), "kept");
  EXPECT_EQ(Names(), std::vector<std::string>{"a-folder"});
}

// A full disk half-way (a file size limit in a child process fails the write the same way):
// the old record is whole. Written in place, it would be cut short.
TEST_F(AtomicFileTest, FullDiskMidwayLeavesTheOldRecord) {
  const std::string path = Path("local.cfg");
  const std::string old_record(300 * 1024, 'o');
  ASSERT_EQ(WriteFileText(path, old_record, 0600), 1);
  EXPECT_EQ(
      test::RunWithFileSizeLimit(64 * 1024, [&] { return WriteFileAtomic(path, std::string(1024 * 1024, 'n'), 0600); }),
      1)
      << "the failed write must be reported";
  EXPECT_EQ(Bytes(path), old_record);
  EXPECT_EQ(Names(), std::vector<std::string>{"local.cfg"});
}

TEST_F(AtomicFileTest, ReplacementInStepsChangesNothingUntilCommitted) {
  const std::string path = Path("program");
  ASSERT_EQ(WriteFileText(path, "old"), 1);
  {
    CReplacementFile file(path, 0755);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.Write("new "));
    EXPECT_TRUE(file.Write("program"));
    EXPECT_TRUE(file.Finish());
    EXPECT_EQ(Bytes(path), "old");
    EXPECT_EQ(Bytes(file.TempPath()), "new program");
  }  // dropped without Commit
  EXPECT_EQ(Bytes(path), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"program"});

  CReplacementFile file(path, 0755);
  ASSERT_TRUE(file.Write("new program"));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(Bytes(path), "new program");
  EXPECT_EQ(ModeOf(path), 0755u);
  EXPECT_FALSE(file.Write("late")) << "nothing more after the commit";
  EXPECT_EQ(Names(), std::vector<std::string>{"program"});
}

}  // namespace
}  // namespace quorvex
