// Known-answer tests of every primitive through the cipher classes. Each vector is from the
// standard named in its row, and was checked with the openssl command line (or, for
// Salsa20, which openssl lacks, with libsodium's independent implementation).
#include <gtest/gtest.h>
#include <sodium.h>

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/arc4.h>

#include "crypto/cryptor.h"
#include "crypto/rc4_keystream.h"
#include "tests/engine/crypto_test_support.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;

struct Vector {
  const char* name;
  const char* method;
  const char* key;
  const char* iv;
  const char* plaintext;
  const char* ciphertext;
  size_t skip = 0;  // keystream bytes used before the vector starts
};

void PrintTo(const Vector& v, std::ostream* os) { *os << v.name; }

constexpr const char* kNistPlaintext =
    "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710";
constexpr const char* kNistKey128 = "2b7e151628aed2a6abf7158809cf4f3c";
constexpr const char* kNistKey192 = "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b";
constexpr const char* kNistKey256 = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
constexpr const char* kNistCfbIV = "000102030405060708090a0b0c0d0e0f";
constexpr const char* kNistCtrIV = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
constexpr const char* kRfc3713Block = "0123456789abcdeffedcba9876543210";
constexpr const char* kCamelliaCfbPlaintext =  // "Quorvex camellia-cfb check: fifty bytes of text..", 49 bytes
    "51756f727665782063616d656c6c69612d63666220636865636b3a206669667479206279746573206f6620746578742e2e";
constexpr const char* kRfc8439Key = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr const char* kZeroKey = "0000000000000000000000000000000000000000000000000000000000000000";
constexpr const char* kZeros64 =
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000";

const Vector kVectors[] = {
    // NIST SP 800-38A F.3.13, F.3.15, F.3.17: CFB128-AES encryption.
    {"Sp800_38a_CFB128_AES128", "aes-128-cfb", kNistKey128, kNistCfbIV, kNistPlaintext,
     "3b3fd92eb72dad20333449f8e83cfb4a c8a64537a0b3a93fcde3cdad9f1ce58b"
     "26751f67a3cbb140b1808cf187a4f4df c04b05357c5d1c0eeac4c66f9ff7f2e6"},
    {"Sp800_38a_CFB128_AES192", "aes-192-cfb", kNistKey192, kNistCfbIV, kNistPlaintext,
     "cdc80d6fddf18cab34c25909c99a4174 67ce7f7f81173621961a2b70171d3d7a"
     "2e1e8a1dd59b88b1c8e60fed1efac4c9 c05f9f9ca9834fa042ae8fba584b09ff"},
    {"Sp800_38a_CFB128_AES256", "aes-256-cfb", kNistKey256, kNistCfbIV, kNistPlaintext,
     "dc7e84bfda79164b7ecd8486985d3860 39ffed143b28b1c832113c6331e5407b"
     "df10132415e54b92a13ed0a8267ae2f9 75a385741ab9cef82031623d55b1e471"},
    // NIST SP 800-38A F.5.1, F.5.3, F.5.5: CTR-AES encryption.
    {"Sp800_38a_CTR_AES128", "aes-128-ctr", kNistKey128, kNistCtrIV, kNistPlaintext,
     "874d6191b620e3261bef6864990db6ce 9806f66b7970fdff8617187bb9fffdff"
     "5ae4df3edbd5d35e5b4f09020db03eab 1e031dda2fbe03d1792170a0f3009cee"},
    {"Sp800_38a_CTR_AES192", "aes-192-ctr", kNistKey192, kNistCtrIV, kNistPlaintext,
     "1abc932417521ca24f2b0459fe7e6e0b 090339ec0aa6faefd5ccc2c6f4ce8e94"
     "1e36b26bd1ebc670d1bd1d665620abf7 4f78a7f6d29809585a97daec58c6b050"},
    {"Sp800_38a_CTR_AES256", "aes-256-ctr", kNistKey256, kNistCtrIV, kNistPlaintext,
     "601ec313775789a5b7a7f504bbf3d228 f443e3ca4d62b59aca84e990cacaf5c5"
     "2b0930daa23de94ce87017ba2d84988d dfc9c58db67aada613c2dd08457941a6"},
    // The counter block is one 128-bit big-endian number: it carries across the 64-bit
    // halves and wraps from all ones to zero (openssl enc -aes-128-ctr).
    {"CTR_CarryAcross64Bits", "aes-128-ctr", "000102030405060708090a0b0c0d0e0f", "0000000000000000ffffffffffffffff",
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
     "39a7ef0a0a5852a8bfd2032344bf941213189a6ae4ab07ae70a3aabd30be99de8f9429444c8f4b3599421235b510df3d"},
    {"CTR_WrapsAt128Bits", "aes-128-ctr", "000102030405060708090a0b0c0d0e0f", "ffffffffffffffffffffffffffffffff",
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
     "3c441f32ce07822364d7a2990e50bb13c6a13b37878f5b826f4f8162a1c8d8797346139595c0b41e497bbde365f42d0a"},
    // RFC 3713 appendix A, through CFB: with a zero plaintext the first CFB block is the
    // block cipher applied to the IV, so IV = the RFC's plaintext gives its ciphertext.
    {"Rfc3713_Camellia128", "camellia-128-cfb", "0123456789abcdeffedcba9876543210", kRfc3713Block,
     "00000000000000000000000000000000", "67673138549669730857065648eabe43"},
    {"Rfc3713_Camellia192", "camellia-192-cfb", "0123456789abcdeffedcba98765432100011223344556677", kRfc3713Block,
     "00000000000000000000000000000000", "b4993401b3e996f84ee5cee7d79b09b9"},
    {"Rfc3713_Camellia256", "camellia-256-cfb", "0123456789abcdeffedcba987654321000112233445566778899aabbccddeeff",
     kRfc3713Block, "00000000000000000000000000000000", "9acc237dff16d76c20ef7c919e3a7509"},
    // Camellia CFB-128 over 49 bytes, computed with openssl enc -camellia-N-cfb.
    {"OpensslCamellia128Cfb", "camellia-128-cfb", "000102030405060708090a0b0c0d0e0f",
     "0f0e0d0c0b0a09080706050403020100", kCamelliaCfbPlaintext,
     "51bac7987eadea25dec0952abfb93066e79e9057d82885c3ba95ba52ae25c771b88eae561d1f89f25464f2acbdac3a2ee7"},
    {"OpensslCamellia192Cfb", "camellia-192-cfb", "000102030405060708090a0b0c0d0e0f1011121314151617",
     "0f0e0d0c0b0a09080706050403020100", kCamelliaCfbPlaintext,
     "c79a5944bfda73daca236f3b2be1433e025cd449e48fa46d6567fd94de0581e12c4072c771aa0abbeb91686f229db4e543"},
    {"OpensslCamellia256Cfb", "camellia-256-cfb", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "0f0e0d0c0b0a09080706050403020100", kCamelliaCfbPlaintext,
     "e8a347a7347a78a18e5d7232f3862440e187b4299696b7ddbb927d8120d05228859742582ce66999c6d1936920ee46599b"},
    // eSTREAM Salsa20/20 256-bit key, set 1, vector 0: stream[0..63].
    {"Estream_Salsa20_Set1_Vector0", "salsa20", "8000000000000000000000000000000000000000000000000000000000000000",
     "0000000000000000", kZeros64,
     "e3be8fdd8beca2e3ea8ef9475b29a6e7003951e1097a5c38d23b7a5fad9f6844"
     "b22c97559e2723c7cbbd3fe4fc8d9a0744652a83e72a9c461876af4d7ef1a117"},
    // RFC 8439 2.4.2: the sunscreen text at block counter 1 (reached by one block first).
    {"Rfc8439_2_4_2", "chacha20-ietf", kRfc8439Key, "000000000000004a00000000",
     "4c616469657320616e642047656e746c656d656e206f662074686520636c617373206f66202739393a20"
     "4966204920636f756c64206f6666657220796f75206f6e6c79206f6e652074697020666f7220746865"
     "206675747572652c2073756e73637265656e20776f756c642062652069742e",
     "6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0bf91b65c5524733ab8f593dabcd62b3"
     "571639d624e65152ab8f530c359f0861d807ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806818ce91ab7"
     "7937365af90bbf74a35be6b40b8eedf2785e42874d",
     64},
    // RFC 8439 A.1 test vectors 1 and 2: zero key and nonce, blocks 0 and 1.
    {"Rfc8439_A1_Vectors1and2", "chacha20-ietf", kZeroKey, "000000000000000000000000",
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "00000000000000000000000000000000000000000000000000000000",
     "76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836efcc8b770dc7da41597c5157488d7724e03fb8d84a376a"
     "43b8f41518a11cc387b669b2ee65869f07e7be5551387a98ba977c732d080dcb0f29a048e3656912c6533e32ee7aed29b7"
     "21769ce64e43d57133b074d839d531ed1f28510afb45ace10a1f4b794d6f"},
    // draft-strombergson-chacha-test-vectors, 20 rounds, 256-bit key: TC1 (zero key and
    // IV) and TC3 (IV 0x01 00 .. 00), the 8-byte-nonce variant.
    {"Strombergson_TC1", "chacha20", kZeroKey, "0000000000000000", kZeros64,
     "76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836efcc8b770dc7"
     "da41597c5157488d7724e03fb8d84a376a43b8f41518a11cc387b669b2ee6586"},
    {"Strombergson_TC3", "chacha20", kZeroKey, "0100000000000000", kZeros64,
     "ef3fdfd6c61578fbf5cf35bd3dd33b8009631634d21e42ac33960bd138e50d32"
     "111e4caf237ee53ca8ad6426194a88545ddc497a0b466e7d6bbdb0041b2f586b"},
    // RFC 6229, 128-bit key 0x0102..10, keystream at offsets 0, 16, 240, 256, 1520, 1536,
    // 4080 and 4096.
    {"Rfc6229_Key128_Offsets0and16", "rc4", "0102030405060708090a0b0c0d0e0f10", "",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "9ac7cc9a609d1ef7b2932899cde41b97 5248c4959014126a6e8a84f11d1a9e1c"},
    {"Rfc6229_Key128_Offsets240and256", "rc4", "0102030405060708090a0b0c0d0e0f10", "",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "065902e4b620f6cc36c8589f66432f2b d39d566bc6bce3010768151549f3873f", 240},
    {"Rfc6229_Key128_Offsets1520and1536", "rc4", "0102030405060708090a0b0c0d0e0f10", "",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "b40110c4190b5622a96116b0017ed297 ffa0b514647ec04f6306b892ae661181", 1520},
    {"Rfc6229_Key128_Offsets4080and4096", "rc4", "0102030405060708090a0b0c0d0e0f10", "",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "ff38265c1642c1abe8d3c2fe5e572bf8 a36a4c301ae8ac13610ccbc12256cacc", 4080},
    // RC4 keyed with MD5(key || IV): 16 + 16 and 16 + 6 bytes hashed (openssl md5, enc -rc4).
    {"Rc4Md5_SessionKey", "rc4-md5", "b3adc47839e047eb228870526dc8fc30", "000102030405060708090a0b0c0d0e0f",
     "7263342d6d64352073657373696f6e206b657920636865636b", "37af1bc2155dc20a498cc2ece4c9a98946534d238d890bd449"},
    {"Rc4Md5_6_SessionKey", "rc4-md5-6", "b3adc47839e047eb228870526dc8fc30", "000102030405",
     "7263342d6d64352073657373696f6e206b657920636865636b", "e51f250b3d8aae214d26a16b20f9c3e7e8a618bae70c044996"},
    {"None", "none", "00000000000000000000000000000000", "", "00ff10ab", "00ff10ab"},
};

class CryptoVectorTest : public ::testing::TestWithParam<Vector> {};

TEST_P(CryptoVectorTest, EncryptGivesIVThenCiphertext) {
  const Vector& v = GetParam();
  auto cryptor = crypto_test::MakeKeyed(v.method, Hex(v.key), Hex(v.iv));
  // The first call (of v.skip bytes, often none) carries the IV alone in front.
  Bytes first = crypto_test::EncryptAll(*cryptor, Bytes(v.skip));
  ASSERT_EQ(first.size(), Hex(v.iv).size() + v.skip);
  EXPECT_EQ(Bytes(first.begin(), first.begin() + static_cast<long>(Hex(v.iv).size())), Hex(v.iv));
  EXPECT_EQ(crypto_test::EncryptAll(*cryptor, Hex(v.plaintext)), Hex(v.ciphertext));
}

TEST_P(CryptoVectorTest, DecryptTakesIVThenGivesPlaintext) {
  const Vector& v = GetParam();
  // The decrypting side's own IV differs: only the received one may matter.
  auto cryptor = crypto_test::MakeKeyed(v.method, Hex(v.key), Bytes(16, 0x5a));
  Bytes wire = crypto_test::Concat(crypto_test::Concat(Hex(v.iv), Bytes(v.skip)), Hex(v.ciphertext));
  Bytes out = crypto_test::DecryptAll(*cryptor, wire);
  ASSERT_EQ(out.size(), v.skip + Hex(v.ciphertext).size());
  EXPECT_EQ(Bytes(out.begin() + static_cast<long>(v.skip), out.end()), Hex(v.plaintext));
  EXPECT_EQ(Bytes(cryptor->DecryptionIV(), cryptor->DecryptionIV() + cryptor->IVLength()), Hex(v.iv));
}

INSTANTIATE_TEST_SUITE_P(Standards, CryptoVectorTest, ::testing::ValuesIn(kVectors),
                         [](const auto& row) { return std::string(row.param.name); });

// RFC 1321 appendix A.5, through PasswordDigest (MD5 of the password bytes).
struct Md5Vector {
  const char* message;
  const char* digest;
};

class CryptoMd5Test : public ::testing::TestWithParam<Md5Vector> {};

TEST_P(CryptoMd5Test, PasswordDigestIsMd5OfThePassword) {
  auto cryptor = CreateCryptor("none", GetParam().message);
  ASSERT_NE(cryptor, nullptr);
  uint8_t digest[16];
  cryptor->PasswordDigest(digest);
  EXPECT_EQ(Bytes(digest, digest + 16), Hex(GetParam().digest));
}

INSTANTIATE_TEST_SUITE_P(
    Rfc1321, CryptoMd5Test,
    ::testing::Values(Md5Vector{"", "d41d8cd98f00b204e9800998ecf8427e"},
                      Md5Vector{"a", "0cc175b9c0f1b6a831c399e269772661"},
                      Md5Vector{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                      Md5Vector{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                      Md5Vector{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
                      Md5Vector{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                                "d174ab98d277d9f5a5611c2c9f419d9f"},
                      Md5Vector{"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
                                "0",
                                "57edf4a22be3c955ac49da2e2107b67a"}));

// Salsa20 over a longer stream against libsodium's implementation (Crypto++ serves the
// class), across several 64-byte blocks and an odd length.
TEST(CryptoSalsa20Test, MatchesLibsodiumOverManyBlocks) {
  Bytes key = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  Bytes nonce = Hex("a1a2a3a4a5a6a7a8");
  Bytes message(1000);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 7);
  Bytes expected(message.size());
  ASSERT_EQ(crypto_stream_salsa20_xor(expected.data(), message.data(), message.size(), nonce.data(), key.data()), 0);

  auto cryptor = crypto_test::MakeKeyed("salsa20", key, nonce);
  EXPECT_EQ(crypto_test::EncryptAll(*cryptor, message), crypto_test::Concat(nonce, expected));
}

// The engine's own RC4 against Crypto++'s ARC4 over a long stream cut into odd pieces.
TEST(CryptoRc4Test, MatchesCryptoppArc4OverALongStream) {
  for (const char* keyHex : {"0102030405060708090a0b0c0d0e0f10", "ffffffffffffffffffffffffffffffff",
                             "00000000000000000000000000000000", "1b8e0a7c5f33d2a9e6041c7d8b2f9a55"}) {
    SCOPED_TRACE(keyHex);
    const Bytes key = Hex(keyHex);
    Bytes message(300000);
    for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i ^ (i >> 8));
    Bytes expected(message.size());
    CryptoPP::Weak::ARC4 reference(key.data(), key.size());
    reference.ProcessData(expected.data(), message.data(), message.size());

    auto cryptor = crypto_test::MakeKeyed("rc4", key, {});
    Bytes got;
    for (const Bytes& piece : crypto_test::Split(message, {1, 3, 4093, 65536, 7}))
      got = crypto_test::Concat(got, crypto_test::EncryptAll(*cryptor, piece));
    EXPECT_EQ(got, expected);
  }
}

// auth_chain_a keeps its RC4 streams by value: a move hands the stream on where it stood
// and leaves the source wiped and unkeyed, so it can never run on an emptied state.
TEST(CryptoRc4Test, MovingHandsTheStreamOnAndUnkeysTheSource) {
  const Bytes key = Hex("0102030405060708090a0b0c0d0e0f10");
  const Bytes message(64, 0x5a);
  Bytes expected(message.size());
  CryptoPP::Weak::ARC4 reference(key.data(), key.size());
  reference.ProcessData(expected.data(), message.data(), message.size());

  CRc4Keystream source;
  EXPECT_FALSE(source.Keyed());
  source.SetKey(key.data(), key.size());
  EXPECT_TRUE(source.Keyed());
  Bytes got(message.size());
  source.Process(message.data(), 20, got.data());
  CRc4Keystream moved(std::move(source));
  EXPECT_FALSE(source.Keyed());
  EXPECT_TRUE(moved.Keyed());
  moved.Process(message.data() + 20, message.size() - 20, got.data() + 20);
  EXPECT_EQ(got, expected);

  CRc4Keystream assigned;
  assigned = std::move(moved);
  EXPECT_FALSE(moved.Keyed());
  EXPECT_TRUE(assigned.Keyed());
  assigned.Clear();
  EXPECT_FALSE(assigned.Keyed());
}

// Past RFC 8439's 2^32 blocks, ChaCha20-IETF carries the block counter into the first
// nonce word, as openssl does (openssl enc -chacha20 -iv ffffffff||nonce over two blocks),
// instead of aborting or wrapping onto used keystream.
TEST(CryptoChaCha20IetfTest, CarriesTheBlockCounterIntoTheNonceAfter256GiB) {
  const Bytes key = Hex(kRfc8439Key);
  const Bytes nonce = Hex("070000004a00000000000001");
  const Bytes expected =
      Hex("da18b677ad308ce457fe112d6e05175d92afe01d73ec74f72f9e11138785d03388b147cea15ba143b160ce1b15195b2b"
          "5e6677be3c0304ac09e82b6fe22b260a0a6f74b47b1dafdc228ca2e902458d7e7143e3435cecfc139245aa6a0935fae7"
          "33f4aa4de8f98bfb7c95bba2771a5a6acaf1492431123ea3b8dbe41ef60656a7");
  const uint64_t lastBlock = (uint64_t{1} << 32) - 1;

  for (size_t split : {size_t{0}, size_t{1}, size_t{64}, size_t{100}}) {
    SCOPED_TRACE(split);
    crypto_test::Keyed<CChaCha20IetfCryptor> cryptor(key, nonce, "chacha20-ietf", "");
    Bytes iv = crypto_test::EncryptAll(cryptor, {});
    cryptor.SetByteCounts(lastBlock * 64, 0);
    Bytes out = crypto_test::EncryptAll(cryptor, Bytes(split));
    out = crypto_test::Concat(out, crypto_test::EncryptAll(cryptor, Bytes(expected.size() - split)));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(cryptor.EncryptionByteCount(), (lastBlock + 2) * 64);
  }
}

// The 8-byte-nonce variant has a 64-bit block counter; its count goes on past 4 GiB.
TEST(CryptoChaCha20Test, ByteCountGoesOnPast4GiB) {
  crypto_test::Keyed<CChaCha20Cryptor> cryptor(Hex(kZeroKey), Hex("0100000000000000"), "chacha20", "");
  cryptor.SetByteCounts(0, (uint64_t{1} << 32) - 10);
  Bytes wire = crypto_test::Concat(Hex("0100000000000000"), Bytes(30));
  EXPECT_EQ(crypto_test::DecryptAll(cryptor, wire).size(), 30u);
  EXPECT_EQ(cryptor.DecryptionByteCount(), (uint64_t{1} << 32) + 20);
}

// Past 2^32 blocks the 8-byte-nonce variant's counter carries into its high word; libsodium
// (a 64-bit counter of its own) gives the same keystream across that point, in one call and
// in pieces.
TEST(CryptoChaCha20Test, BlockCounterCarriesIntoItsHighWord) {
  const Bytes key(32, 0x42);
  const Bytes nonce = Hex("0102030405060708");
  const uint64_t firstBlock = (uint64_t{1} << 32) - 1;
  Bytes expected(64 + 200);
  crypto_stream_chacha20_xor_ic(expected.data(), Bytes(expected.size()).data(), expected.size(), nonce.data(),
                                firstBlock, key.data());
  expected.erase(expected.begin(), expected.begin() + 54);  // the count starts 10 bytes before the carry
  for (size_t split : {size_t{0}, size_t{10}, size_t{11}, size_t{150}}) {
    SCOPED_TRACE(split);
    crypto_test::Keyed<CChaCha20Cryptor> cryptor(key, nonce, "chacha20", "");
    crypto_test::EncryptAll(cryptor, {});
    cryptor.SetByteCounts(firstBlock * 64 + 54, 0);
    Bytes out = crypto_test::EncryptAll(cryptor, Bytes(split));
    out = crypto_test::Concat(out, crypto_test::EncryptAll(cryptor, Bytes(expected.size() - split)));
    EXPECT_EQ(out, expected);
  }
}

}  // namespace
