// Shared plug-in routines: HeadSize, checksums, hashes, xorshift128+, random.
#include <gtest/gtest.h>

#include <set>

#include "plugin_test_support.h"

using namespace plugin_test;

namespace {

// Calls the shared plug-in routines directly, without a plug-in object or socket, and compares
// them with fixed answers: a table for header sizes, known vectors for checksums, hashes, HMAC,
// Base64 and AES, and a known start for xorshift. The random source and the xorshift state outlive
// a single test, so a test that changes them puts them back before it ends.
struct HeadSizeCase {
  const char* name;
  Bytes header;
  int length;  // -1: the header's size
  int expected;
};

// The low three bits of the first byte choose the rule: 1 gives 7, 4 gives 19, and 2 or 3 give the
// second byte plus 4, so 03 0b is 11 + 4 = 15. 09 has low bits 1 and gives 7. Other types and
// inputs under two bytes give 30. The result may exceed the input, as the two-byte ipv6 row shows.
TEST(PluginHeadSize, Table) {
  const HeadSizeCase cases[] = {
      {"ipv4", FromHex("01 0a 01 02 03 00 50"), -1, 7},
      {"ipv6", FromHex("04 00"), -1, 19},
      {"domain of 11 bytes", FromHex("03 0b"), -1, 15},
      {"type 2 uses the second byte", FromHex("02 05"), -1, 9},
      {"low 3 bits only", FromHex("09 00"), -1, 7},
      {"one byte", FromHex("01"), -1, 30},
      {"empty", {}, 0, 30},
      {"unknown type 5", FromHex("05 00"), -1, 30},
      {"type 0", FromHex("00 00"), -1, 30},
  };
  for (const auto& c : cases) {
    int length = c.length < 0 ? static_cast<int>(c.header.size()) : c.length;
    EXPECT_EQ(HeadSize(c.header.empty() ? nullptr : c.header.data(), length), c.expected) << c.name;
  }
  // A null pointer gives 30 even when the length claims a full header.
  EXPECT_EQ(HeadSize(nullptr, 7), 30);
}

TEST(PluginChecksums, KnownValues) {
  Bytes digits = FromText("123456789");
  EXPECT_EQ(Crc32(digits.data(), digits.size()), 0xCBF43926u);
  EXPECT_EQ(Crc32(nullptr, 0), 0u);
  Bytes wiki = FromText("Wikipedia");
  EXPECT_EQ(Adler32(wiki.data(), wiki.size()), 0x11E60398u);
  EXPECT_EQ(Adler32(nullptr, 0), 1u);
}

// RFC 2202 test cases 1, 2, 3 and 6 (keys sized for each hash where the RFC does so).
TEST(PluginHmac, Rfc2202) {
  // 80 bytes exceed the 64-byte block of MD5 and SHA-1, so HMAC must hash this key before using
  // it.
  Bytes blockKey(80, 0xaa);
  Bytes bigKeyText = FromText("Test Using Larger Than Block-Size Key - Hash Key First");
  struct {
    Bytes md5Key, sha1Key, data;
    const char *md5, *sha1;
  } cases[] = {
      {Bytes(16, 0x0b), Bytes(20, 0x0b), FromText("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d",
       "b617318655057264e28bc0b6fb378c8ef146be00"},
      {FromText("Jefe"), FromText("Jefe"), FromText("what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738",
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {Bytes(16, 0xaa), Bytes(20, 0xaa), Bytes(50, 0xdd), "56be34521d144c88dbb8c733f0e8b3f6",
       "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {blockKey, blockKey, bigKeyText, "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd", "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
  };
  CHmac keyedMd5(CHmac::Hash::kMd5), keyedSha1(CHmac::Hash::kSha1);
  for (const auto& c : cases) {
    uint8_t md5[16], sha1[20];
    HmacMd5(c.md5Key.data(), c.md5Key.size(), c.data.data(), c.data.size(), md5);
    HmacSha1(c.sha1Key.data(), c.sha1Key.size(), c.data.data(), c.data.size(), sha1);
    EXPECT_EQ(ToHex(md5, 16), c.md5);
    EXPECT_EQ(ToHex(sha1, 20), c.sha1);
    // Keyed once, the same for a second message and again for the first (the same
    // context, re-keyed case after case).
    keyedMd5.SetKey(c.md5Key.data(), c.md5Key.size());
    keyedSha1.SetKey(c.sha1Key.data(), c.sha1Key.size());
    for (int twice = 0; twice < 2; ++twice) {
      keyedMd5.Compute(c.data.data(), c.data.size(), md5);
      keyedSha1.Compute(c.data.data(), c.data.size(), sha1);
      EXPECT_EQ(ToHex(md5, 16), c.md5);
      EXPECT_EQ(ToHex(sha1, 20), c.sha1);
    }
    // A two-byte message after a longer one would expose state left in the keyed context. The
    // one-shot HmacSha1, checked against the vectors above, supplies the expected value.
    uint8_t expected[20];
    HmacSha1(c.sha1Key.data(), c.sha1Key.size(), c.data.data(), 2, expected);
    keyedSha1.Compute(c.data.data(), 2, sha1);
    EXPECT_EQ(ToHex(sha1, 20), ToHex(expected, 20));
  }
}

TEST(PluginHashes, KnownValues) {
  uint8_t md5[16], sha1[20];
  Md5(nullptr, 0, md5);
  EXPECT_EQ(ToHex(md5, 16), "d41d8cd98f00b204e9800998ecf8427e");
  Bytes abc = FromText("abc");
  Sha1(abc.data(), abc.size(), sha1);
  EXPECT_EQ(ToHex(sha1, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(PluginBase64, StandardAlphabetWithPadding) {
  Bytes foobar = FromText("foobar");
  EXPECT_EQ(Base64Encode(foobar.data(), 6), "Zm9vYmFy");
  EXPECT_EQ(Base64Encode(foobar.data(), 2), "Zm8=");
  EXPECT_EQ(Base64Encode(foobar.data(), 1), "Zg==");
  EXPECT_EQ(Base64Encode(nullptr, 0), "");
  // fb ff splits into the six-bit values 62, 63 and 60, which reach both symbols of the standard
  // alphabet, + and /, and then 8.
  Bytes high = FromHex("fbff");
  EXPECT_EQ(Base64Encode(high.data(), 2), "+/8=");
}

TEST(PluginAes, Fips197Block) {
  Bytes key = FromHex("000102030405060708090a0b0c0d0e0f");
  Bytes plain = FromHex("00112233445566778899aabbccddeeff");
  uint8_t out[16], back[16];
  Aes128EncryptBlock(key.data(), plain.data(), out);
  EXPECT_EQ(ToHex(out, 16), "69c4e0d86a7b0430d8cdb78070b4c55a");
  Aes128DecryptBlock(key.data(), out, back);
  EXPECT_EQ(ToHex(back, 16), ToHex(plain));
}

TEST(PluginXorShift, ProcessWideSequenceFromLoadState) {
  // Earlier tests in this process may have drawn values, so the sequence has to be rewound first.
  ResetXorShift128PlusForTest();
  EXPECT_EQ(XorShift128Plus(), 0x80005effff7bfULL);
  EXPECT_EQ(XorShift128Plus(), 0x7fffc9027f80fbULL);
  EXPECT_EQ(XorShift128Plus(), 0x28000c911ff913bULL);
  ResetXorShift128PlusForTest();
  EXPECT_EQ(XorShift128Plus(), 0x80005effff7bfULL);
  ResetXorShift128PlusForTest();
}

TEST(PluginRandom, CsprngKeepsTheRangeBelow255) {
  std::set<int> seen;
  uint8_t buffer[4096];
  for (int round = 0; round < 8; ++round) {
    RandomBytes(sizeof buffer, buffer);
    for (uint8_t b : buffer) {
      ASSERT_NE(b, 255);
      seen.insert(b);
    }
  }
  // 8 rounds of 4096 bytes give 32768 draws, about 128 for each of the values 0 to 254, so a
  // missing value points to a fault and not to chance.
  EXPECT_EQ(seen.size(), 255u);
  for (int i = 0; i < 1000; ++i) ASSERT_LT(RandomBelow(12), 12u);
  // A bound of zero has no value below it; the routine answers 0 instead of dividing by it.
  EXPECT_EQ(RandomBelow(0), 0u);
  EXPECT_EQ(RandomBelow(1), 0u);
}

TEST(PluginRandom, SeamGivesRepeatableValuesAndRemovesCleanly) {
  Bytes first(32), second(32);
  {
    DeterministicSeams seams;
    RandomBytes(32, first.data());
    // Rewinding the counter makes the seam repeat the bytes it gave for the first buffer.
    CounterState() = 0;
    RandomBytes(32, second.data());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first[0], 3);
    EXPECT_EQ(PluginTimeNow(), FixedClock());
  }
  // The seams ended with the block above, so these bytes come from the normal source again.
  RandomBytes(32, second.data());
  EXPECT_NE(first, second);
  EXPECT_NE(PluginTimeNow(), FixedClock());
}

TEST(PluginRandom, SeamOfOnly255StillEnds) {
  // A source of nothing but 255 would keep a plain redraw loop running forever; the routine has to
  // give up and deliver 254.
  SetPluginRandomSource([](uint8_t* b, size_t n) { std::memset(b, 0xff, n); });
  uint8_t buffer[8];
  RandomBytes(8, buffer);
  for (uint8_t b : buffer) EXPECT_EQ(b, 254);
  // Takes the lambda out again so that later tests do not draw from it.
  SetPluginRandomSource(nullptr);
}

}  // namespace
