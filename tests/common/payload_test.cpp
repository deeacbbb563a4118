// Payload sealing against fixed vectors made with `openssl enc` and against the
// openssl command line at test time, plus the decode rules: partial last block, last byte 0,
// empty input.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/payload.h"
#include "common/settings.h"

namespace quorvex {
namespace {

// Sixteen characters, so this key selects AES-128. The last test checks that it equals
// DefaultPayloadKey().
constexpr char kShippedKey[] = "Rf7MwT2dQpHz9VsN";

struct SealVector {
  const char* key;
  const char* plain;
  const char* sealed;  // printf '%s' PLAIN | openssl enc -aes-1xx-ecb -K HEX -base64 -A
};

// The 16-character text fills a block exactly, so padding adds a whole second block: 32 sealed
// bytes, or 44 Base64 characters. The last row has a 24-character key and so covers AES-192.
const SealVector kVectors[] = {
    {kShippedKey, "a", "EaV9Er1dVmZDmKF0wwsEiw=="},
    {kShippedKey, "hello world", "d6WgwhA4BDdLKGPbqtoUwg=="},
    {kShippedKey, "0123456789abcdef", "kRjYynJ/7pwxcbGyJSrsOGUcoHXoqr0kYlWf3CXjPPM="},
    {kShippedKey, "{\"status\":1}", "MrFj7alYmexzAHjscetXvg=="},
    {"ABCDEFGHIJKLMNOPQRSTUVWX", "hello", "yOmEB1sa1y7XnLFpuTmm6w=="},
};

TEST(PayloadTest, FixedVectors) {
  for (const SealVector& v : kVectors) {
    SCOPED_TRACE(v.plain);
    EXPECT_EQ(EncryptPayloadWithKey(v.plain, v.key), v.sealed);
    EXPECT_EQ(DecryptPayloadWithKey(v.sealed, v.key), v.plain);
  }
}

// The loop variable is unsigned because a signed char of 0x80 or more would give a negative index
// into kHex. The byte 0x52 becomes "52".
std::string Hex(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Runs openssl over `plain` with the key buffer rules (zero-padded key).
std::string OpensslSeal(const std::string& plain, const std::string& key) {
  // Up to 16 characters mean AES-128, more mean AES-192. "short" gets eleven zero bytes to reach
  // 16, a 17-character key gets seven to reach 24, and a 30-character key is cut to its first 24.
  const bool aes192 = key.size() > 16;
  std::string key_bytes = key.substr(0, aes192 ? 24 : 16);
  key_bytes.resize(aes192 ? 24 : 16, '\0');
  // The process id keeps test programs that run at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("payload_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The plain text goes through a file because it may hold zero bytes and shell characters, which
  // a command line could not carry.
  const auto input = folder / "plain.bin";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before openssl reads it.
  std::ofstream(input, std::ios::binary) << plain;
  const std::string command = std::string("openssl enc -aes-") + (aes192 ? "192" : "128") + "-ecb -K " +
                              Hex(key_bytes) + " -base64 -A -in " + input.string();
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  // If the pipe cannot be opened, or openssl prints nothing, the result stays empty. The caller
  // takes that as openssl being unavailable.
  if (pipe != nullptr) {
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    ::pclose(pipe);
  }
  std::filesystem::remove_all(folder);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(PayloadTest, MatchesOpensslCommandLine) {
  const std::string keys[] = {kShippedKey, "short", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"};
  std::string plain;
  // The lengths lie on both sides of the 16-byte block edges: 15 needs one byte of padding, 16 a
  // whole extra block, and 17 fifteen bytes.
  for (int length : {1, 15, 16, 17, 31, 32, 33, 100, 1000}) {
    plain.clear();
    // The mask keeps the low byte, so the text runs through non-ASCII values too. For length 100
    // and i = 3 the sum is 211, stored as 0xD3.
    for (int i = 0; i < length; ++i) plain += static_cast<char>((i * 37 + length) & 0xFF);
    for (const std::string& key : keys) {
      SCOPED_TRACE("length " + std::to_string(length) + " key " + key);
      const std::string expected = OpensslSeal(plain, key);
      // An empty answer ends the test here, so a missing tool is reported once and not as a
      // mismatch for each key and length.
      ASSERT_FALSE(expected.empty()) << "openssl command line not available";
      EXPECT_EQ(EncryptPayloadWithKey(plain, key), expected);
      EXPECT_EQ(DecryptPayloadWithKey(expected, key), plain);
    }
  }
}

TEST(PayloadTest, EmptyInputGivesEmptyOutput) {
  EXPECT_EQ(EncryptPayloadWithKey("", kShippedKey), "");
  EXPECT_EQ(DecryptPayloadWithKey("", kShippedKey), "");
}

TEST(PayloadTest, FewerThanOneBlockDecodesToEmpty) {
  EXPECT_EQ(DecryptPayloadWithKey("QUJD", kShippedKey), "");               // 3 bytes
  EXPECT_EQ(DecryptPayloadWithKey("not sealed at all", kShippedKey), "");  // 10 bytes
}

TEST(PayloadTest, PartialLastBlockIsIgnored) {
  // The 16 characters fill one block and the padding takes a second, which makes the 32 bytes.
  const std::string sealed = EncryptPayloadWithKey("0123456789abcdef", kShippedKey);  // 32 bytes
  // Append 5 more decoded bytes: 37 bytes, only the two whole blocks count.
  const std::string raw = Base64Decode(sealed) + std::string("\x01\x02\x03\x04\x05", 5);
  EXPECT_EQ(DecryptPayloadWithKey(Base64Encode(raw), kShippedKey), "0123456789abcdef");
}

TEST(PayloadTest, LastByteZeroRemovesNothing) {
  // A block whose plain text ends in 0: sealed without padding by openssl -nopad.
  std::string block = "fifteen bytes!!";
  block += '\0';
  ASSERT_EQ(block.size(), 16u);
  // The block is already full, so sealing gives 32 bytes: the data block, then a block of padding
  // only. ECB encrypts each block on its own, so the first can be cut off and still decrypts.
  const std::string with_padding = EncryptPayloadWithKey(block, kShippedKey);
  // Keep only the first encrypted block (the data block itself, no padding block).
  const std::string first_block = Base64Decode(with_padding).substr(0, 16);
  EXPECT_EQ(DecryptPayloadWithKey(Base64Encode(first_block), kShippedKey), block);
}

TEST(PayloadTest, PaddingCountBeyondTextGivesEmpty) {
  std::string block(16, 'x');
  // After decryption the last byte is read as the padding count. 200 is more than the 16 bytes
  // there are, so the result must be empty.
  block.back() = static_cast<char>(200);
  const std::string first_block = Base64Decode(EncryptPayloadWithKey(block, kShippedKey)).substr(0, 16);
  EXPECT_EQ(DecryptPayloadWithKey(Base64Encode(first_block), kShippedKey), "");
}

TEST(PayloadTest, DecodingStopsAtEqualsAndSkipsLineBreaks) {
  // Forty characters are padded to 48 bytes, which is 64 Base64 characters with no "=". Both line
  // breaks below therefore fall inside the data.
  const std::string sealed = EncryptPayloadWithKey(std::string(40, 'q'), kShippedKey);
  std::string wrapped = sealed;
  wrapped.insert(10, "\n");
  wrapped.insert(30, "\r\n");
  EXPECT_EQ(DecryptPayloadWithKey(wrapped, kShippedKey), std::string(40, 'q'));
  // Anything after "=" is ignored.
  EXPECT_EQ(DecryptPayloadWithKey(EncryptPayloadWithKey("abc", kShippedKey) + "=AAAA", kShippedKey), "abc");
}

TEST(PayloadTest, Base64RoundTrip) {
  // Lengths 0 to 6 cover each remainder modulo 3, and so the endings with no, one and two "=".
  for (const char* text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    EXPECT_EQ(Base64Decode(Base64Encode(text)), text);
  }
  EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(Base64Encode("fooba"), "Zm9vYmE=");
  EXPECT_EQ(Base64Encode("foob"), "Zm9vYg==");
}

TEST(PayloadTest, ConfiguredKeyComesFromEnvironment) {
  ::unsetenv("QUORVEX_PAYLOAD_KEY");
  // The variable is unset first so that a key from the caller's environment cannot decide the
  // result. Changing it later in the same test also requires the key to be read anew on each call
  // and not cached.
  EXPECT_EQ(PayloadKey(), DefaultPayloadKey());
  EXPECT_STREQ(DefaultPayloadKey(), kShippedKey);
  EXPECT_EQ(EncryptPayload("a"), "EaV9Er1dVmZDmKF0wwsEiw==");
  ::setenv("QUORVEX_PAYLOAD_KEY", "ABCDEFGHIJKLMNOPQRSTUVWX", 1);
  EXPECT_EQ(EncryptPayload("hello"), "yOmEB1sa1y7XnLFpuTmm6w==");
  EXPECT_EQ(DecryptPayload("yOmEB1sa1y7XnLFpuTmm6w=="), "hello");
  ::unsetenv("QUORVEX_PAYLOAD_KEY");
}

}  // namespace
}  // namespace quorvex
