// File, folder and text helpers.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <filesystem>
#include <fstream>

#include "common/files.h"
#include "common/text.h"
#include "folder_fixture.h"

namespace quorvex {
namespace {

using FilesTest = test::FolderTest;

// The three results: -1 for an empty path or empty content, 0 when the file cannot be opened, here
// for want of its folder, and 1 when written.
TEST_F(FilesTest, WriteReturnCodes) {
  EXPECT_EQ(WriteFileText(Path("a.txt"), ""), -1);
  EXPECT_EQ(WriteFileText("", "x"), -1);
  EXPECT_EQ(WriteFileText(Path("missing/a.txt"), "x"), 0);
  EXPECT_EQ(WriteFileText(Path("a.txt"), "first"), 1);
  // Shorter than the text before it: without truncation the file would now read "2ndst".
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
  // The length is given because the string constructor would otherwise stop at the zero byte and
  // write just "ab".
  std::ofstream(Path("z.bin"), std::ios::binary) << std::string("ab\0cd", 5);
  EXPECT_EQ(ReadFileText(Path("z.bin")), "ab");
  EXPECT_EQ(ReadFileText(Path("none")), "");
}

TEST_F(FilesTest, ReadBytesKeepsZeroBytesAndTellsAnEmptyFileFromAMissingOne) {
  std::ofstream(Path("z.bin"), std::ios::binary) << std::string("ab\0cd", 5);
  std::ofstream(Path("empty"), std::ios::binary).close();
  std::string bytes = "stale";
  EXPECT_TRUE(ReadFileBytes(Path("z.bin"), bytes));
  EXPECT_EQ(bytes, std::string("ab\0cd", 5));
  EXPECT_TRUE(ReadFileBytes(Path("empty"), bytes));
  EXPECT_EQ(bytes, "");
  // Filled again so that the empty result proves a failed read clears the output, and does not
  // just leave it alone.
  bytes = "stale";
  EXPECT_FALSE(ReadFileBytes(Path("none"), bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(ReadFileBytes(Root(), bytes)) << "a folder is no file";
}

TEST_F(FilesTest, CreateFoldersMakesEveryLevel) {
  ASSERT_TRUE(CreateFolders(Path("x")));
  std::vector<std::string> made;
  EXPECT_TRUE(CreateFolders(Path("x/y/z"), &made));
  EXPECT_TRUE(FolderExists(Path("x/y/z")));
  EXPECT_EQ(made, (std::vector<std::string>{Path("x/y"), Path("x/y/z")})) << "only the new ones, outermost first";
  EXPECT_TRUE(CreateFolders(Path("x/y/z/")));
  EXPECT_FALSE(FileExists(Path("x/y/z")));
}

TEST_F(FilesTest, DeleteAndCopy) {
  ASSERT_EQ(WriteFileText(Path("from"), "content"), 1);
  EXPECT_TRUE(CopyFileOver(Path("from"), Path("to")));
  EXPECT_EQ(ReadFileText(Path("to")), "content");
  EXPECT_TRUE(DeleteFileAt(Path("to")));
  EXPECT_FALSE(PathExists(Path("to")));
  // A file that is already gone counts as deleted.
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
  // The locale belongs to the whole process, so the test sets it back to "C" at its end.
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  EXPECT_EQ(Utf8ToAnsi("user@exämple.com"), "user@exämple.com");
  EXPECT_EQ(AnsiToUtf8("pässword"), "pässword");
  std::setlocale(LC_ALL, "C");
}

TEST(TextTest, NarrowLocaleReplacesWhatItCannotHold) {
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  EXPECT_EQ(Utf8ToAnsi("ascii only"), "ascii only");
  // Each character the locale cannot hold becomes one mark, not one per byte: two bytes for the ä,
  // three for the euro sign. The literal is split because b and c are hex digits and would be read
  // as part of the escapes before them.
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
