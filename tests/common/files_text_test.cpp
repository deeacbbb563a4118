// File, folder and text helpers.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <filesystem>
#include <fstream>

#include "common/files.h"
#include "common/text.h"

namespace quorvex {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("files_test_" + std::to_string(::getpid()) + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::filesystem::path folder_;
};

TEST_F(FilesTest, WriteReturnCodes) {
  EXPECT_EQ(WriteFileText(Path("a.txt"), ""), -1);
  EXPECT_EQ(WriteFileText("", "x"), -1);
  EXPECT_EQ(WriteFileText(Path("missing/a.txt"), "x"), 0);
  EXPECT_EQ(WriteFileText(Path("a.txt"), "first"), 1);
  EXPECT_EQ(WriteFileText(Path("a.txt"), "2nd"), 1);
  EXPECT_EQ(ReadFileText(Path("a.txt")), "2nd");
}

TEST_F(FilesTest, WriteWithPrivateMode) {
  ASSERT_EQ(WriteFileText(Path("secret"), "x", 0600), 1);
  struct stat info {};
  ASSERT_EQ(::stat(Path("secret").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FilesTest, ReadStopsAtZeroByteAndMissingFileIsEmpty) {
  std::ofstream(Path("z.bin"), std::ios::binary) << std::string("ab\0cd", 5);
  EXPECT_EQ(ReadFileText(Path("z.bin")), "ab");
  EXPECT_EQ(ReadFileText(Path("none")), "");
}

TEST_F(FilesTest, CreateFoldersMakesEveryLevel) {
  EXPECT_TRUE(CreateFolders(Path("x/y/z")));
  EXPECT_TRUE(FolderExists(Path("x/y/z")));
  EXPECT_TRUE(CreateFolders(Path("x/y/z/")));
  EXPECT_FALSE(FileExists(Path("x/y/z")));
}

TEST_F(FilesTest, DeleteAndCopy) {
  ASSERT_EQ(WriteFileText(Path("from"), "content"), 1);
  EXPECT_TRUE(CopyFileOver(Path("from"), Path("to")));
  EXPECT_EQ(ReadFileText(Path("to")), "content");
  EXPECT_TRUE(DeleteFileAt(Path("to")));
  EXPECT_FALSE(PathExists(Path("to")));
  EXPECT_TRUE(DeleteFileAt(Path("to")));
  EXPECT_FALSE(CopyFileOver(Path("none"), Path("to")));
}

TEST(PathTest, FolderOfAndExecutableDir) {
  EXPECT_EQ(FolderOf("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(FolderOf("c.txt"), "");
  const std::string dir = ExecutableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(FolderExists(dir));
}

TEST(TextTest, Utf8LocaleIsIdentity) {
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  EXPECT_EQ(Utf8ToAnsi("user@exämple.com"), "user@exämple.com");
  EXPECT_EQ(AnsiToUtf8("pässword"), "pässword");
  std::setlocale(LC_ALL, "C");
}

TEST(TextTest, NarrowLocaleReplacesWhatItCannotHold) {
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  EXPECT_EQ(Utf8ToAnsi("ascii only"), "ascii only");
  EXPECT_EQ(Utf8ToAnsi("a\xC3\xA4"
                       "b\xE2\x82\xAC"
                       "c"),
            "a?b?c");
}

TEST(TextTest, TrimBlanks) {
  EXPECT_EQ(TrimBlanks("  \t x y \r\n"), "x y");
  EXPECT_EQ(TrimBlanks(" \n"), "");
}

}  // namespace
}  // namespace quorvex
