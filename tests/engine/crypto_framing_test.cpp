// The IV framing and the stream behaviour, for every method: the
// IV prefix, ResetIV, the RC4-MD5 session keys, round trips between two objects and the
// independence of the bytes from the way a stream is cut into calls.
#include <gtest/gtest.h>

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include "crypto/cryptor.h"
#include "tests/engine/crypto_test_support.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Concat;
using crypto_test::DecryptAll;
using crypto_test::EncryptAll;
using crypto_test::Hex;

Bytes Message(size_t size) {
  Bytes message(size);
  for (size_t i = 0; i < size; ++i) message[i] = static_cast<uint8_t>(i * 31 + 7);
  return message;
}

Bytes Md5(const Bytes& data) {
  Bytes digest(16);
  CryptoPP::Weak::MD5().CalculateDigest(digest.data(), data.data(), data.size());
  return digest;
}

Bytes EncryptionIV(const CCryptor& cryptor) {
  return Bytes(cryptor.EncryptionIV(), cryptor.EncryptionIV() + cryptor.IVLength());
}

std::string Name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

class CryptoMethodTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CryptoMethodTest, FirstEncryptAloneCarriesTheIV) {
  auto cryptor = CreateCryptor(GetParam(), "secret");
  ASSERT_NE(cryptor, nullptr);
  const int ivLength = cryptor->IVLength();
  Bytes first = EncryptAll(*cryptor, Message(40));
  ASSERT_EQ(first.size(), 40u + static_cast<size_t>(ivLength));
  EXPECT_EQ(Bytes(first.begin(), first.begin() + ivLength), EncryptionIV(*cryptor));
  EXPECT_EQ(EncryptAll(*cryptor, Message(40)).size(), 40u);
}

TEST_P(CryptoMethodTest, ZeroLengthFirstEncryptGivesTheIVAlone) {
  auto cryptor = CreateCryptor(GetParam(), "secret");
  ASSERT_NE(cryptor, nullptr);
  EXPECT_EQ(EncryptAll(*cryptor, {}), EncryptionIV(*cryptor));
  EXPECT_EQ(EncryptAll(*cryptor, {}).size(), 0u);
  EXPECT_EQ(EncryptAll(*cryptor, Message(5)).size(), 5u);
}

// The client encrypts, a second object of the same password decrypts (it takes the
// first's IV), in both directions at once.
TEST_P(CryptoMethodTest, RoundTripBetweenTwoObjects) {
  auto client = CreateCryptor(GetParam(), "pässwörd");
  auto server = CreateCryptor(GetParam(), "pässwörd");
  ASSERT_NE(client, nullptr);
  ASSERT_NE(server, nullptr);
  for (size_t size : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{1500}, size_t{65536}}) {
    SCOPED_TRACE(size);
    Bytes message = Message(size);
    EXPECT_EQ(DecryptAll(*server, EncryptAll(*client, message)), message);
    EXPECT_EQ(DecryptAll(*client, EncryptAll(*server, message)), message);
  }
}

// The methods that transform the bytes: every one but "none".
class CryptoTransformTest : public CryptoMethodTest {};

std::vector<std::string> TransformingMethods() {
  std::vector<std::string> methods;
  for (const std::string& method : crypto_test::AllMethods())
    if (method != "none") methods.push_back(method);
  return methods;
}

TEST_P(CryptoTransformTest, OtherPasswordDoesNotDecrypt) {
  auto client = CreateCryptor(GetParam(), "right");
  auto server = CreateCryptor(GetParam(), "wrong");
  Bytes message = Message(64);
  EXPECT_NE(DecryptAll(*server, EncryptAll(*client, message)), message);
}

TEST_P(CryptoTransformTest, CiphertextDiffersFromPlaintext) {
  auto cryptor = CreateCryptor(GetParam(), "secret");
  Bytes message = Message(64);
  Bytes out = EncryptAll(*cryptor, message);
  EXPECT_NE(Bytes(out.begin() + cryptor->IVLength(), out.end()), message);
}

// After ResetIV both directions start over: with the same IV drawn again the bytes repeat
// (for ChaCha20 the keystream is back at block 0), and a new prefix is sent.
TEST_P(CryptoMethodTest, ResetIVStartsBothDirectionsOver) {
  Bytes iv = Hex("0102030405060708090a0b0c0d0e0f10");
  auto cryptor = crypto_test::MakeKeyed(GetParam(), Bytes(32, 0x42), iv);
  Bytes message = Message(100);
  Bytes wire = EncryptAll(*cryptor, message);
  EncryptAll(*cryptor, Message(77));  // move the stream on
  Bytes plain = DecryptAll(*cryptor, wire);
  DecryptAll(*cryptor, Message(33));

  cryptor->ResetIV();
  EXPECT_EQ(EncryptAll(*cryptor, message), wire);
  EXPECT_EQ(DecryptAll(*cryptor, wire), plain);
}

TEST_P(CryptoMethodTest, ResetIVDrawsANewIV) {
  auto cryptor = CreateCryptor(GetParam(), "secret");
  Bytes before = EncryptAll(*cryptor, Message(10));
  cryptor->ResetIV();
  Bytes after = EncryptAll(*cryptor, Message(10));
  ASSERT_EQ(after.size(), before.size());
  if (cryptor->IVLength() > 0) {
    EXPECT_EQ(Bytes(after.begin(), after.begin() + cryptor->IVLength()), EncryptionIV(*cryptor));
    EXPECT_NE(Bytes(after.begin(), after.begin() + cryptor->IVLength()),
              Bytes(before.begin(), before.begin() + cryptor->IVLength()));
  }
}

TEST_P(CryptoMethodTest, SameKeyDifferentIVs) {
  auto first = CreateCryptor(GetParam(), "shared");
  auto second = CreateCryptor(GetParam(), "shared");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Bytes(first->Key(), first->Key() + first->KeyLength()),
            Bytes(second->Key(), second->Key() + second->KeyLength()));
  if (first->IVLength() > 0) {
    EXPECT_NE(EncryptionIV(*first), EncryptionIV(*second));
  }
  EXPECT_GT(second->InstanceNumber(), first->InstanceNumber());
}

// The IV may arrive over several Decrypt calls; only payload bytes are counted out.
TEST_P(CryptoMethodTest, IVSplitAcrossDecryptCalls) {
  auto client = CreateCryptor(GetParam(), "secret");
  auto server = CreateCryptor(GetParam(), "secret");
  Bytes message = Message(50);
  Bytes wire = EncryptAll(*client, message);
  const size_t ivLength = static_cast<size_t>(client->IVLength());

  Bytes received;
  size_t at = 0;
  for (size_t piece : {size_t{0}, ivLength / 2, size_t{0}, ivLength - ivLength / 2 + 3}) {
    Bytes out =
        DecryptAll(*server, Bytes(wire.begin() + static_cast<long>(at), wire.begin() + static_cast<long>(at + piece)));
    if (at + piece <= ivLength) {
      EXPECT_TRUE(out.empty());
    }
    received = Concat(received, out);
    at += piece;
  }
  received = Concat(received, DecryptAll(*server, Bytes(wire.begin() + static_cast<long>(at), wire.end())));
  EXPECT_EQ(received, message);
}

INSTANTIATE_TEST_SUITE_P(AllMethods, CryptoMethodTest, ::testing::ValuesIn(crypto_test::AllMethods()), Name);
INSTANTIATE_TEST_SUITE_P(TransformingMethods, CryptoTransformTest, ::testing::ValuesIn(TransformingMethods()), Name);

// Any cut of a stream into calls gives the same bytes, in both directions; the first
// pieces of the wire also cut the IV.
struct ChunkCase {
  std::string method;
  std::vector<size_t> pattern;
};

void PrintTo(const ChunkCase& c, std::ostream* os) {
  *os << c.method << " [";
  for (size_t size : c.pattern) *os << size << ' ';
  *os << ']';
}

std::vector<ChunkCase> ChunkCases() {
  const std::vector<std::vector<size_t>> patterns = {
      {1}, {5}, {63, 1, 36}, {16}, {15, 17}, {64}, {0, 3, 0, 129}, {7, 1, 200, 2}, {4096}, {65, 0}};
  std::vector<ChunkCase> cases;
  for (const std::string& method : crypto_test::AllMethods())
    for (const auto& pattern : patterns) cases.push_back({method, pattern});
  return cases;
}

class CryptoChunkingTest : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(CryptoChunkingTest, AnySplitGivesTheSameBytes) {
  const ChunkCase& c = GetParam();
  const Bytes key(32, 0x3c);
  const Bytes iv = Hex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
  const Bytes message = Message(1000);

  auto whole = crypto_test::MakeKeyed(c.method, key, iv);
  const Bytes wire = EncryptAll(*whole, message);

  auto chunked = crypto_test::MakeKeyed(c.method, key, iv);
  Bytes chunkedWire;
  for (const Bytes& piece : crypto_test::Split(message, c.pattern))
    chunkedWire = Concat(chunkedWire, EncryptAll(*chunked, piece));
  EXPECT_EQ(chunkedWire, wire);

  auto receiver = crypto_test::MakeKeyed(c.method, key, Bytes(16, 0x99));
  Bytes plain;
  for (const Bytes& piece : crypto_test::Split(wire, c.pattern)) plain = Concat(plain, DecryptAll(*receiver, piece));
  EXPECT_EQ(plain, message);

  // The same cut transformed in place, as the relay does with its buffers.
  auto inPlaceSender = crypto_test::MakeKeyed(c.method, key, iv);
  Bytes inPlaceWire;
  for (const Bytes& piece : crypto_test::Split(message, c.pattern))
    inPlaceWire = Concat(inPlaceWire, crypto_test::EncryptInPlace(*inPlaceSender, piece));
  EXPECT_EQ(inPlaceWire, wire);
  auto inPlaceReceiver = crypto_test::MakeKeyed(c.method, key, Bytes(16, 0x99));
  Bytes inPlacePlain;
  for (const Bytes& piece : crypto_test::Split(wire, c.pattern))
    inPlacePlain = Concat(inPlacePlain, crypto_test::DecryptInPlace(*inPlaceReceiver, piece));
  EXPECT_EQ(inPlacePlain, message);
}

INSTANTIATE_TEST_SUITE_P(AllMethods, CryptoChunkingTest, ::testing::ValuesIn(ChunkCases()));

// The relay reads whatever the socket holds, so after the first read a stream sits inside
// a block and the output of the next call lands anywhere; a long stream read that way
// decrypts to the same bytes (the CFB ciphers realign such calls internally), also when
// each piece is decrypted in place.
TEST_P(CryptoMethodTest, RelaySizedReadsOfALongStream) {
  const Bytes key(32, 0x5a);
  const Bytes message = Message(300000);
  auto sender = crypto_test::MakeKeyed(GetParam(), key, Bytes(16, 0x21));
  const Bytes wire = EncryptAll(*sender, message);
  auto receiver = crypto_test::MakeKeyed(GetParam(), key, Bytes(16, 0x77));
  Bytes plain;
  for (const Bytes& piece : crypto_test::Split(wire, {65507, 3, 65507, 1000}))
    plain = Concat(plain, DecryptAll(*receiver, piece));
  EXPECT_EQ(plain, message);
  auto inPlace = crypto_test::MakeKeyed(GetParam(), key, Bytes(16, 0x77));
  Bytes inPlacePlain;
  for (const Bytes& piece : crypto_test::Split(wire, {65536, 3, 131072, 1000, 16384}))
    inPlacePlain = Concat(inPlacePlain, crypto_test::DecryptInPlace(*inPlace, piece));
  EXPECT_EQ(inPlacePlain, message);
}

// ChaCha20: 100 bytes as 1, 63 and 36 match one call; the byte count tracks the position
// (the second piece starts at offset 1 of block 0, the third at offset 0 of block 1).
TEST(CryptoChaCha20Test, PiecesOf1And63And36MatchOneCall) {
  for (const char* method : {"chacha20", "chacha20-ietf"}) {
    SCOPED_TRACE(method);
    const Bytes key = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const Bytes iv = Hex("000000090000004a00000000");
    auto whole = crypto_test::MakeKeyed(method, key, iv);
    auto pieces = crypto_test::MakeKeyed(method, key, iv);
    auto* counted = dynamic_cast<CChaCha20CryptorBase*>(pieces.get());
    ASSERT_NE(counted, nullptr);
    const Bytes message = Message(100);
    Bytes expected = EncryptAll(*whole, message);
    Bytes got = EncryptAll(*pieces, Bytes(message.begin(), message.begin() + 1));
    EXPECT_EQ(counted->EncryptionByteCount(), 1u);
    got = Concat(got, EncryptAll(*pieces, Bytes(message.begin() + 1, message.begin() + 64)));
    EXPECT_EQ(counted->EncryptionByteCount(), 64u);
    got = Concat(got, EncryptAll(*pieces, Bytes(message.begin() + 64, message.end())));
    EXPECT_EQ(counted->EncryptionByteCount(), 100u);
    EXPECT_EQ(got, expected);
    // A zero-length call after the IV changes nothing.
    EXPECT_EQ(EncryptAll(*pieces, {}).size(), 0u);
    EXPECT_EQ(counted->EncryptionByteCount(), 100u);
    // The first Decrypt counts only the bytes after the IV.
    DecryptAll(*pieces, expected);
    EXPECT_EQ(counted->DecryptionByteCount(), 100u);
    pieces->ResetIV();
    EXPECT_EQ(counted->EncryptionByteCount(), 0u);
    EXPECT_EQ(counted->DecryptionByteCount(), 0u);
  }
}

TEST(CryptoFramingTest, NoneCopiesWithoutPrefix) {
  auto cryptor = CreateCryptor("none", "secret");
  ASSERT_NE(cryptor, nullptr);
  EXPECT_EQ(cryptor->IVLength(), 0);
  EXPECT_EQ(EncryptAll(*cryptor, Message(33)), Message(33));
  EXPECT_EQ(DecryptAll(*cryptor, Message(33)), Message(33));
}

TEST(CryptoFramingTest, Rc4HasNoPrefixAndKeysBothDirectionsWithTheDerivedKey) {
  auto client = CreateCryptor("rc4", "secret");
  auto server = CreateCryptor("rc4", "secret");
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->IVLength(), 0);
  Bytes derived(32);
  DeriveKey("rc4", "secret", derived.data());
  // Both directions run the keystream of the derived 16-byte key: same bytes each way.
  auto reference = crypto_test::MakeKeyed("rc4", Bytes(derived.begin(), derived.begin() + 16), {});
  Bytes wire = EncryptAll(*client, Message(20));
  EXPECT_EQ(wire, EncryptAll(*reference, Message(20)));
  EXPECT_EQ(DecryptAll(*client, Message(20)), wire);
  EXPECT_EQ(DecryptAll(*server, wire), Message(20));
}

// rc4-md5 and rc4-md5-6: the first Encrypt writes MD5(base key || IV) over the key bytes;
// the base key keeps the derived key, so after ResetIV the new session key comes from it.
TEST(CryptoFramingTest, Rc4Md5SessionKeys) {
  for (const char* method : {"rc4-md5", "rc4-md5-6"}) {
    SCOPED_TRACE(method);
    auto cryptor = CreateCryptor(method, "secret");
    auto* rc4 = dynamic_cast<CRC4Cryptor*>(cryptor.get());
    ASSERT_NE(rc4, nullptr);
    Bytes derived(32);
    DeriveKey(method, "secret", derived.data());
    const Bytes base(derived.begin(), derived.begin() + 16);
    EXPECT_EQ(Bytes(cryptor->Key(), cryptor->Key() + 16), base);

    for (int round = 0; round < 2; ++round) {
      Bytes wire = EncryptAll(*cryptor, Message(8));
      Bytes session = Md5(Concat(base, EncryptionIV(*cryptor)));  // 32 or 22 bytes hashed
      EXPECT_EQ(Bytes(cryptor->Key(), cryptor->Key() + 16), session);
      EXPECT_EQ(Bytes(rc4->BaseKey(), rc4->BaseKey() + 32), derived);
      EXPECT_EQ(cryptor->KeyLength(), 16);

      auto peer = CreateCryptor(method, "secret");
      DecryptAll(*peer, wire);
      auto* peerRc4 = dynamic_cast<CRC4Cryptor*>(peer.get());
      EXPECT_EQ(Bytes(peerRc4->DecryptionKey(), peerRc4->DecryptionKey() + 16), session);
      EXPECT_EQ(Bytes(peer->Key(), peer->Key() + 16), base);  // decrypting leaves the key alone
      cryptor->ResetIV();
    }
  }
}

TEST(CryptoFramingTest, Rc4Md5_6SendsSixIVBytes) {
  auto cryptor = CreateCryptor("rc4-md5-6", "secret");
  ASSERT_NE(cryptor, nullptr);
  EXPECT_EQ(cryptor->IVLength(), 6);
  EXPECT_EQ(EncryptAll(*cryptor, Message(10)).size(), 16u);
}

}  // namespace
