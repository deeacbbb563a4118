// MakeToken and the MD5 helpers against md5sum-made vectors (RFC 1321 test suite).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/md5.h"
#include "common/settings.h"
#include "common/token.h"

namespace quorvex {
namespace {

struct Md5Vector {
  const char* text;
  const char* hex;
};

// The 80-digit text is longer than MD5's 64-byte block, so it also checks that state carries over
// from one block to the next.
const Md5Vector kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Test, Rfc1321Suite) {
  for (const Md5Vector& v : kRfc1321) EXPECT_EQ(Md5Hex(v.text), v.hex) << v.text;
}

TEST(Md5Test, FileDigestMatchesText) {
  const auto path = std::filesystem::temp_directory_path() / ("md5_test_" + std::to_string(::getpid()));
  std::string content;
  // The cast keeps the low byte, so i = 37 gives 259 - 256 = 3, and zero bytes occur from the
  // start. 5000 bytes make nine full pieces of 512 and a last one of 392.
  for (int i = 0; i < 5000; ++i) content += static_cast<char>(i * 7);  // several 512-byte pieces
  std::ofstream(path, std::ios::binary) << content;
  EXPECT_EQ(Md5FileHex(path.string()), Md5Hex(content));
  std::filesystem::remove(path);
  // A file that cannot be read gives an empty string, which differs from the digest of an empty
  // file, "d41d8cd9...".
  EXPECT_EQ(Md5FileHex(path.string()), "");
}

// Members are joined without a separator, so {"a", "b", "c"} and {"abc"} must give the same token.
TEST(TokenTest, ConcatenatesMembersThenSalt) {
  // printf 'abcNwRqTzLpXc' | md5sum
  EXPECT_EQ(MakeTokenWithSalt({"a", "b", "c"}, "NwRqTzLpXc"), "e45a612866b531c840d9c143abea28c1");
  EXPECT_EQ(MakeTokenWithSalt({"abc"}, "NwRqTzLpXc"), "e45a612866b531c840d9c143abea28c1");
}

TEST(TokenTest, DefaultSaltIsTenAsciiLettersAndEnvironmentOverrides) {
  ::unsetenv("QUORVEX_TOKEN_SALT");
  // Read after the variable is unset, so this is the built-in salt. The override further down must
  // take effect at once, which rules out a salt cached on first use.
  const std::string salt = TokenSalt();
  ASSERT_EQ(salt.size(), 10u);
  for (char c : salt) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
  EXPECT_EQ(MakeToken({"user@example.com", "pw", "1700000000"}),
            Md5Hex(std::string("user@example.compw1700000000") + salt));
  ::setenv("QUORVEX_TOKEN_SALT", "OtherSaltX", 1);
  EXPECT_EQ(MakeToken({"x"}), Md5Hex("xOtherSaltX"));
  ::unsetenv("QUORVEX_TOKEN_SALT");
}

}  // namespace
}  // namespace quorvex
