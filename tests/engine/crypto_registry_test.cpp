// CreateCryptor's method table and DeriveKey's key chain and cache.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "crypto/cryptor.h"
#include "crypto/stream_cryptors.h"
#include "tests/engine/crypto_test_support.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;

// One row of the method table: the name handed to CreateCryptor and what the built object must
// report. The name and canonical fields differ only in letter case, so "AES-256-CFB" must come
// back as "aes-256-cfb".
struct MethodCase {
  const char* name;
  int keyLength;
  int ivLength;
  const char* canonical;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MethodCase; without it a failing row prints as raw bytes.
void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.name; }

class CryptoRegistryTest : public ::testing::TestWithParam<MethodCase> {};

TEST_P(CryptoRegistryTest, BuildsTheRowOfTheTable) {
  const MethodCase& c = GetParam();
  auto cryptor = CreateCryptor(c.name, "secret");
  // ASSERT rather than EXPECT: a null result must end the test before the calls below dereference
  // it.
  ASSERT_NE(cryptor, nullptr);
  EXPECT_EQ(cryptor->KeyLength(), c.keyLength);
  EXPECT_EQ(cryptor->IVLength(), c.ivLength);
  EXPECT_EQ(cryptor->Method(), c.canonical);
}

// Rows are named by index because GoogleTest accepts no hyphens in test names. The index follows
// row order, so the "AES-256-CFB" row is number 4 and inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Names, CryptoRegistryTest,
    ::testing::Values(
        MethodCase{"none", 16, 0, "none"}, MethodCase{"aes-128-cfb", 16, 16, "aes-128-cfb"},
        MethodCase{"aes-192-cfb", 24, 16, "aes-192-cfb"}, MethodCase{"aes-256-cfb", 32, 16, "aes-256-cfb"},
        MethodCase{"AES-256-CFB", 32, 16, "aes-256-cfb"}, MethodCase{"Aes-256-Cfb", 32, 16, "aes-256-cfb"},
        MethodCase{"aes-128-ctr", 16, 16, "aes-128-ctr"}, MethodCase{"aes-192-ctr", 24, 16, "aes-192-ctr"},
        MethodCase{"aes-256-ctr", 32, 16, "aes-256-ctr"}, MethodCase{"camellia-128-cfb", 16, 16, "camellia-128-cfb"},
        MethodCase{"camellia-192-cfb", 24, 16, "camellia-192-cfb"},
        MethodCase{"CAMELLIA-256-CFB", 32, 16, "camellia-256-cfb"}, MethodCase{"rc4", 16, 0, "rc4"},
        MethodCase{"rc4-md5", 16, 16, "rc4-md5"}, MethodCase{"RC4-MD5-6", 16, 6, "rc4-md5-6"},
        MethodCase{"salsa20", 32, 8, "salsa20"}, MethodCase{"chacha20", 32, 8, "chacha20"},
        MethodCase{"ChaCha20", 32, 8, "chacha20"}, MethodCase{"chacha20-ietf", 32, 12, "chacha20-ietf"},
        MethodCase{"CHACHA20-IETF", 32, 12, "chacha20-ietf"}),
    [](const auto& row) { return std::to_string(row.index); });

// Checks the concrete class behind a name. Each temporary owner lives to the end of its
// comparison, so the raw pointer is still valid there, and a null result fails too because
// dynamic_cast of null gives null.
TEST(CryptoRegistryTest, ClassesOfTheTable) {
  EXPECT_NE(dynamic_cast<CNoneCryptor*>(CreateCryptor("none", "").get()), nullptr);
  EXPECT_NE(dynamic_cast<CAESCfbCryptor*>(CreateCryptor("aes-192-cfb", "").get()), nullptr);
  EXPECT_NE(dynamic_cast<CAESCtrCryptor*>(CreateCryptor("aes-256-ctr", "").get()), nullptr);
  EXPECT_NE(dynamic_cast<CCamelliaCfbCryptor*>(CreateCryptor("camellia-128-cfb", "").get()), nullptr);
  EXPECT_NE(dynamic_cast<CRC4Cryptor*>(CreateCryptor("rc4-md5-6", "").get()), nullptr);
  EXPECT_NE(dynamic_cast<CSalsa20Criptor*>(CreateCryptor("salsa20", "").get()), nullptr);
  EXPECT_NE(dynamic_cast<CChaCha20Cryptor*>(CreateCryptor("chacha20", "").get()), nullptr);
  EXPECT_NE(dynamic_cast<CChaCha20IetfCryptor*>(CreateCryptor("chacha20-ietf", "").get()), nullptr);
}

TEST(CryptoRegistryTest, UnknownNamesGiveNothing) {
  for (const char* name :
       {"", "aes", "aes-256", "aes-256-cfb ", " aes-256-cfb", "aes-256-cfb8", "aes-256-gcm", "chacha20-poly1305",
        "xchacha20", "rc4-md", "table", "none\xc3\xa9", "bf-cfb", "aes\0-256-cfb"}) {
    EXPECT_EQ(CreateCryptor(name, "secret"), nullptr) << name;
  }
  // The explicit length keeps the zero byte, giving a five-byte name that a C-string comparison
  // would take for "none".
  EXPECT_EQ(CreateCryptor(std::string("none\0", 5), "secret"), nullptr);
}

// Scope guard around the availability flag, which outlives a single test: the destructor puts the
// earlier value back even when the scope is left early.
class ChaCha20Unavailable {
 public:
  // The initializer reads the old value before the body overwrites it.
  ChaCha20Unavailable() : before_(IsChaCha20Available()) { SetChaCha20Available(false); }
  ~ChaCha20Unavailable() { SetChaCha20Available(before_); }

 private:
  bool before_;
};

TEST(CryptoRegistryTest, ChaCha20RefusedWhileUnavailable) {
  {
    ChaCha20Unavailable unavailable;
    EXPECT_FALSE(IsChaCha20Available());
    for (const char* name : {"chacha20", "CHACHA20", "chacha20-ietf", "ChaCha20-IETF"})
      EXPECT_EQ(CreateCryptor(name, "secret"), nullptr) << name;
    // The flag must stop only the ChaCha20 names.
    EXPECT_NE(CreateCryptor("salsa20", "secret"), nullptr);
  }
  // The guard's scope has ended, so this also checks that the flag was restored.
  EXPECT_NE(CreateCryptor("chacha20", "secret"), nullptr);
}

TEST(CryptoRegistryTest, InstanceNumbersCountUp) {
  auto first = CreateCryptor("none", "");
  auto second = CreateCryptor("aes-256-cfb", "");
  // Only a lower bound, since tests run earlier in the same process may already have built
  // objects.
  EXPECT_GE(first->InstanceNumber(), 1u);
  // The step of exactly one, across two different classes, needs one shared counter and no other
  // object built in between.
  EXPECT_EQ(second->InstanceNumber(), first->InstanceNumber() + 1);
}

// The chain of OpenSSL's EVP_BytesToKey with MD5 and no salt; each row's bytes come from
// `openssl enc -P -md md5 -nosalt -aes-256-cfb -pass pass:PASSWORD`.
struct KeyCase {
  // Becomes the test name suffix, so it must be unique and made of letters, digits or underscores.
  const char* label;
  std::string password;
  // 64 hex digits, hence 32 bytes: the first 16 are MD5(password), the next 16 are MD5(first 16
  // bytes + password). The vector comparison includes the size, so this must decode to
  // kMaxKeyLength bytes.
  const char* key;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.label; }

class CryptoKeyDerivationTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CryptoKeyDerivationTest, MatchesOpensslBytesToKey) {
  Bytes key(kMaxKeyLength);
  DeriveKey("aes-256-cfb", GetParam().password, key.data());
  EXPECT_EQ(key, Hex(GetParam().key));
  // From the cache, and under another method name, the same bytes.
  DeriveKey("aes-256-cfb", GetParam().password, key.data());
  EXPECT_EQ(key, Hex(GetParam().key));
  DeriveKey("rc4-md5", GetParam().password, key.data());
  EXPECT_EQ(key, Hex(GetParam().key));
}

TEST_P(CryptoKeyDerivationTest, ObjectsUseTheFirstKeyLengthBytes) {
  const Bytes expected = Hex(GetParam().key);
  for (const char* method : {"aes-128-cfb", "aes-192-ctr", "camellia-256-cfb", "rc4-md5", "chacha20-ietf"}) {
    auto cryptor = CreateCryptor(method, GetParam().password);
    ASSERT_NE(cryptor, nullptr) << method;
    const auto length = static_cast<long>(cryptor->KeyLength());
    // A shorter key is a prefix of the full chain: rc4-md5 compares 16 bytes, aes-192-ctr 24 and
    // chacha20-ietf all 32.
    EXPECT_EQ(Bytes(cryptor->Key(), cryptor->Key() + length), Bytes(expected.begin(), expected.begin() + length))
        << method;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passwords, CryptoKeyDerivationTest,
    ::testing::Values(
        KeyCase{"Empty", "", "d41d8cd98f00b204e9800998ecf8427e59adb24ef3cdbe0297f05b395827453f"},
        KeyCase{"Password", "password", "5f4fa1d6b8f738dad2bca62141429e91e4353ebd1847ec03057a88ca83206317"},
        KeyCase{"Punctuation", "barfoo!", "b3adc47839e047eb228870526dc8fc30b347287ffca3045dcea06b3fdf090acb"},
        KeyCase{"Utf8", "p\xc3\xa4ssw\xc3\xb6rd\xe2\x9c\x93",
                "51295a72ecefeabd31c8ca67b864084f399290bb4c43758125b0667644bc301b"},
        KeyCase{"RawHighBytes", "\xff\xfe\x80", "45a6eeda47eb0845d0095f2f0576e2f714d2f953702369db2b5659dc670d4b40"},
        KeyCase{"LongerThanOneMd5Block",
                "a much longer password that spans more than one MD5 block of sixty-four bytes",
                "fe689566f7a6af53cc6e689c65d9c5010f04d1c12515d73a405bbaaa9a601f89"}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(CryptoKeyDerivationTest, PasswordWithZeroBytesIsUsedWhole) {
  Bytes withZero(kMaxKeyLength), cut(kMaxKeyLength);
  // Length 9 counts the zero byte. Cutting at it would leave "pass" and make both keys equal.
  DeriveKey("aes-256-cfb", std::string("pass\0word", 9), withZero.data());
  DeriveKey("aes-256-cfb", "pass", cut.data());
  EXPECT_NE(withZero, cut);
}

TEST(CryptoKeyDerivationTest, ConcurrentFirstDerivationsAgree) {
  // No other test in this file uses this password, so the threads compete to derive it first.
  const std::string password = "raced password";
  // Sized in full before any thread starts and not resized afterwards, so the element each thread
  // writes to stays in place.
  std::vector<Bytes> keys(8, Bytes(kMaxKeyLength));
  std::vector<std::thread> threads;
  for (auto& key : keys) threads.emplace_back([&] { DeriveKey("salsa20", password, key.data()); });
  // Joining before the comparison makes the threads' writes visible here and keeps the buffers
  // alive while they are written.
  for (auto& thread : threads) thread.join();
  Bytes expected(kMaxKeyLength);
  DeriveKey("none", password, expected.data());
  for (const Bytes& key : keys) EXPECT_EQ(key, expected);
}

}  // namespace
