// Where the files named in "update.json" are fetched from and where they wait.
#include <gtest/gtest.h>

#include "test_support.h"
#include "update_names.h"

namespace quorvex::update {
namespace {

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
