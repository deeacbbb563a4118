// auth_aes128_md5 / auth_aes128_sha1: first packet and data packets with a
// fixed key, IV, time, random source and xorshift state; counters on both sides; UDP.
#include <gtest/gtest.h>

#include "plugin_test_support.h"
#include "plugins/protocol_auth_aes128.h"

using namespace plugin_test;

namespace {

struct Variant {
  const char* name;
  bool sha1;
};
const Variant kVariants[] = {{"auth_aes128_md5", false}, {"auth_aes128_sha1", true}};

// Writes 20 bytes for SHA-1 and 16 for MD5, so out must hold 20 in either case. The packet fields
// keep only the first 2, 4 or 6 of them.
void Mac(bool sha1, const Bytes& key, const uint8_t* data, size_t length, uint8_t out[20]) {
  if (sha1) {
    HmacSha1(key.data(), key.size(), data, length, out);
  } else {
    HmacMd5(key.data(), key.size(), data, length, out);
  }
}

// Hashes the text after the colon of the "1234:key" parameter, giving a 20-byte key for SHA-1 and
// a 16-byte key for MD5.
Bytes UserKeyOf(bool sha1, const std::string& text) {
  Bytes key(sha1 ? 20 : 16);
  if (sha1) {
    Sha1(reinterpret_cast<const uint8_t*>(text.data()), text.size(), key.data());
  } else {
    Md5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), key.data());
  }
  return key;
}

// Appends the counter low byte first, so counter 1 adds 01 00 00 00. Each data packet thus has its
// own HMAC key, and a packet checked under another counter fails.
Bytes CounterKey(const Bytes& userKey, uint32_t counter) {
  Bytes key = userKey;
  for (int i = 0; i < 4; ++i) key.push_back(static_cast<uint8_t>(counter >> (8 * i)));
  return key;
}

std::unique_ptr<CObfs> MakeProtocol(const char* name, const std::string& parameter) {
  auto plugin = CreatePlugin(name, parameter);
  plugin->SetServerInfo(MakeServerInfo(*plugin, TestIV(), TestKey(), "example.com", 8388, "", 9));
  return plugin;
}

// A packet in the data-packet format under `userKey` and `counter` (server → client).
Bytes DataPacketFor(bool sha1, const Bytes& userKey, uint32_t counter, const Bytes& payload, uint32_t padding = 2) {
  // The 8 fixed bytes are the length (2), its HMAC (2) and the closing HMAC (4). With padding 2,
  // the payload "one" makes a packet of 13 bytes and starts at offset 6.
  uint32_t total = padding + static_cast<uint32_t>(payload.size()) + 8;
  Bytes p(total, 0xEE);
  p[0] = static_cast<uint8_t>(total);
  p[1] = static_cast<uint8_t>(total >> 8);
  uint8_t mac[20];
  Mac(sha1, CounterKey(userKey, counter), p.data(), 2, mac);
  p[2] = mac[0];
  p[3] = mac[1];
  // The padding count includes the bytes that state it. Below 128 a single byte is enough; from
  // there on 0xFF is followed by the count in two bytes, low byte first, so 300 is written FF 2C
  // 01.
  if (padding < 128) {
    p[4] = static_cast<uint8_t>(padding);
  } else {
    p[4] = 0xFF;
    p[5] = static_cast<uint8_t>(padding);
    p[6] = static_cast<uint8_t>(padding >> 8);
  }
  std::copy(payload.begin(), payload.end(), p.begin() + 4 + padding);
  // Must come last: this HMAC covers everything before its own four bytes, including the length
  // HMAC, the padding and the payload.
  Mac(sha1, CounterKey(userKey, counter), p.data(), total - 4, mac);
  std::copy(mac, mac + 4, p.end() - 4);
  return p;
}

struct Parsed {
  uint32_t total, padding;
  Bytes payload;
};

// Checks both HMACs of the packet at p and returns its parts. A mismatch is recorded but parsing
// goes on, and a caller with several packets in a row adds total to reach the next one.
Parsed CheckDataPacket(bool sha1, const Bytes& userKey, uint32_t counter, const uint8_t* p) {
  Parsed d;
  d.total = LE16(p);
  uint8_t mac[20];
  Mac(sha1, CounterKey(userKey, counter), p, 2, mac);
  EXPECT_EQ(ToHex(p + 2, 2), ToHex(mac, 2)) << "length HMAC with counter " << counter;
  // 0xFF cannot be a short count, since those stay below 128.
  d.padding = p[4] == 0xFF ? LE16(p + 5) : p[4];
  d.payload.assign(p + 4 + d.padding, p + d.total - 4);
  Mac(sha1, CounterKey(userKey, counter), p, d.total - 4, mac);
  EXPECT_EQ(ToHex(p + d.total - 4, 4), ToHex(mac, 4)) << "packet HMAC with counter " << counter;
  return d;
}

TEST(PluginAuthAes128, FirstPacketLayoutWithUserParameter) {
  for (const Variant& v : kVariants) {
    auto plugin = MakeProtocol(v.name, "1234:key");
    CAuthData* shared = plugin->GetSharedData();
    // Read before the first packet is built, because that packet is expected to carry this client
    // id and the connection id plus one.
    uint32_t connectionBefore = shared->connectionId;
    uint8_t clientId[4];
    std::memcpy(clientId, shared->clientId, 4);
    ResetXorShift128PlusForTest();  // first draw 0x80005effff7bf: R = 0x3bf for D <= 400... D = 1200 here
    // The mask 0x1FF applies because 1200 data bytes go into this packet; it turns the draw into
    // 0x1BF, or 447 bytes of random padding.
    const uint32_t R = 0x80005effff7bfULL & 0x1FF;
    // Supplies the 447 padding bytes of 0x44 and the draw of 300 behind the first byte, which
    // becomes 300 % 255 = 45.
    ScriptedSeams seams(Concat({Bytes(R, 0x44), Below(300)}));

    Bytes input(1500);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i);
    Result r = RunOp(*plugin, Op::PreEncrypt, input);
    ASSERT_TRUE(r.ok);
    const uint8_t* p = r.data.data();
    // The 35 bytes are 1 + 6 for the checked first byte, 4 for the user id, 16 for the encrypted
    // block, 4 for its HMAC and 4 for the closing HMAC. Here N is 447 + 1200 + 35 = 1682.
    const uint32_t D = 1200, N = R + D + 35;
    Bytes ivKey = Concat({TestIV(), TestKey()});
    Bytes userKey = UserKeyOf(v.sha1, "key");
    uint8_t mac[20];

    EXPECT_EQ(p[0], 300 % 255) << v.name;
    Mac(v.sha1, ivKey, p, 1, mac);
    EXPECT_EQ(ToHex(p + 1, 6), ToHex(mac, 6));
    EXPECT_EQ(ToHex(p + 7, 4), "d2040000") << "user id 1234, little-endian";
    // The block's AES key is the MD5 of the Base64 user key followed by the protocol name, so the
    // two variants encrypt under different keys even for the same parameter.
    std::string aesText = Base64Encode(userKey.data(), userKey.size()) + v.name;
    uint8_t aesKey[16], block[16];
    Md5(reinterpret_cast<const uint8_t*>(aesText.data()), aesText.size(), aesKey);
    Aes128DecryptBlock(aesKey, p + 11, block);
    EXPECT_EQ(LE32(block), FixedClock());
    EXPECT_EQ(ToHex(block + 4, 4), ToHex(clientId, 4));
    EXPECT_EQ(LE32(block + 8), connectionBefore + 1);
    EXPECT_EQ(LE16(block + 12), N);
    EXPECT_EQ(LE16(block + 14), R);
    // Covers the 4 bytes of user id and the 16 of the encrypted block, still under IV plus cipher
    // key. Only the closing HMAC of this packet uses the user key.
    Mac(v.sha1, ivKey, p + 7, 20, mac);
    EXPECT_EQ(ToHex(p + 27, 4), ToHex(mac, 4));
    EXPECT_EQ(Bytes(p + 31, p + 31 + R), Bytes(R, 0x44));
    EXPECT_EQ(Bytes(p + 31 + R, p + 31 + R + D), Bytes(input.begin(), input.begin() + D));
    Mac(v.sha1, userKey, p, N - 4, mac);
    EXPECT_EQ(ToHex(p + N - 4, 4), ToHex(mac, 4));

    Parsed d = CheckDataPacket(v.sha1, userKey, 1, p + N);
    EXPECT_EQ(d.payload, Bytes(input.begin() + D, input.end())) << "1500 bytes: 1200 in the first packet, 300 after";
    EXPECT_EQ(r.data.size(), N + d.total);
    auto* typed = static_cast<CProtocol_auth_aes128_md5*>(plugin.get());
    EXPECT_EQ(typed->SendCounter(), 2u) << "the first packet takes no counter";
  }
}

// Without a parameter the cipher key itself serves as the user key, and the user id is four random
// bytes sent in the order drawn.
TEST(PluginAuthAes128, EmptyParameterUsesCipherKeyAndRandomUserId) {
  auto plugin = MakeProtocol("auth_aes128_md5", "");
  ResetXorShift128PlusForTest();
  ScriptedSeams seams(FromHex("11 22 33 44"));
  Result r = RunOp(*plugin, Op::PreEncrypt, FromHex("01 7f 00 00 01 00 50"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(ToHex(r.data.data() + 7, 4), "11223344");
  auto* typed = static_cast<CProtocol_auth_aes128_md5*>(plugin.get());
  EXPECT_EQ(ToHex(typed->UserKey(), typed->UserKeyLength()), ToHex(TestKey()));
  // All 7 input bytes fit in the first packet, and the wider mask gives 0x3BF = 959 bytes of
  // padding, 1001 bytes in total.
  const uint32_t R = 0x80005effff7bfULL & 0x3FF;  // D = 7 <= 400
  EXPECT_EQ(r.data.size(), R + 7 + 35);
}

TEST(PluginAuthAes128, DataPacketPaddingAndCounters) {
  for (const Variant& v : kVariants) {
    auto plugin = MakeProtocol(v.name, "1234:key");
    Bytes userKey = UserKeyOf(v.sha1, "key");
    // Uses up the first packet, so that the cases below yield data packets counted from 1.
    RunOp(*plugin, Op::PreEncrypt, FromHex("01 7f 00 00 01 00 50"));
    // The padding limit falls as the payload grows: 400 bytes may get up to 1024, 401 only up to
    // 512, and 1301 exactly 1.
    struct Case {
      size_t payload;
      uint32_t maxPadding;
    } cases[] = {{1301, 1}, {1000, 256}, {1101, 128}, {401, 512}, {400, 1024}, {1, 1024}};
    uint32_t counter = 1;
    for (const Case& c : cases) {
      Result r = RunOp(*plugin, Op::PreEncrypt, Bytes(c.payload, 7));
      Parsed d = CheckDataPacket(v.sha1, userKey, counter++, r.data.data());
      EXPECT_EQ(d.payload.size(), c.payload);
      EXPECT_GE(d.padding, 1u);
      EXPECT_LE(d.padding, c.maxPadding) << c.payload;
      EXPECT_EQ(d.total, r.data.size());
    }
    // A whole input of the buffer size or more gets the minimum padding everywhere.
    Result big = RunOp(*plugin, Op::PreEncrypt, Bytes(65507, 3));
    size_t offset = 0;
    // One call returns many packets back to back, and each must use the next counter. The loop
    // moves on by each packet's own length.
    while (offset < big.data.size()) {
      Parsed d = CheckDataPacket(v.sha1, userKey, counter++, big.data.data() + offset);
      EXPECT_EQ(d.padding, 1u);
      offset += d.total;
    }
  }
}

TEST(PluginAuthAes128, PaddingMarkerIsLittleEndian) {
  auto plugin = MakeProtocol("auth_aes128_md5", "1234:key");
  RunOp(*plugin, Op::PreEncrypt, FromHex("01 7f 00 00 01 00 50"));
  // Find a draw that gives padding >= 128 for a 1-byte payload (mask 0x3FF).
  for (int attempt = 0; attempt < 16; ++attempt) {
    Result r = RunOp(*plugin, Op::PreEncrypt, {0x01});
    if (r.data[4] != 0xFF) continue;
    uint32_t padding = LE16(r.data.data() + 5);
    // The total confirms the byte order of the count: payload 1 and 8 fixed bytes must account for
    // all the rest.
    EXPECT_EQ(LE16(r.data.data()), padding + 1 + 8);
    return;
  }
  FAIL() << "no padding of 128 or more in 16 draws";
}

TEST(PluginAuthAes128, ReceiveSideCountersSplitsAndRejections) {
  for (const Variant& v : kVariants) {
    Bytes userKey = UserKeyOf(v.sha1, "key");
    auto plugin = MakeProtocol(v.name, "1234:key");
    RunOp(*plugin, Op::PreEncrypt, FromHex("01 7f 00 00 01 00 50"));  // prepares the user key
    // The second packet has padding 300, so the receiver must also read the three-byte form of the
    // count.
    Bytes burst = Concat(
        {DataPacketFor(v.sha1, userKey, 1, FromText("one")), DataPacketFor(v.sha1, userKey, 2, FromText("two"), 300)});
    // Split 3 bytes into the second packet: the first is delivered, the second waits.
    size_t split = DataPacketFor(v.sha1, userKey, 1, FromText("one")).size() + 3;
    Result part = RunOp(*plugin, Op::PostDecrypt, Bytes(burst.begin(), burst.begin() + split));
    EXPECT_TRUE(part.ok);
    EXPECT_EQ(part.data, FromText("one"));
    Result rest = RunOp(*plugin, Op::PostDecrypt, Bytes(burst.begin() + split, burst.end()));
    EXPECT_TRUE(rest.ok);
    EXPECT_EQ(rest.data, FromText("two")) << "the second packet is verified with counter 2";

    // Wrong counter (3 expected, 5 used): rejected.
    EXPECT_FALSE(RunOp(*plugin, Op::PostDecrypt, DataPacketFor(v.sha1, userKey, 5, FromText("x"))).ok);
    // The receive buffer was discarded and the counter did not move.
    EXPECT_TRUE(RunOp(*plugin, Op::PostDecrypt, DataPacketFor(v.sha1, userKey, 3, FromText("x"))).ok);
    // First HMAC wrong although the length is valid.
    Bytes badHead = DataPacketFor(v.sha1, userKey, 4, FromText("y"));
    badHead[3] ^= 1;
    EXPECT_FALSE(RunOp(*plugin, Op::PostDecrypt, badHead).ok);
    // Packet HMAC wrong.
    Bytes badTail = DataPacketFor(v.sha1, userKey, 4, FromText("y"));
    badTail.back() ^= 1;
    EXPECT_FALSE(RunOp(*plugin, Op::PostDecrypt, badTail).ok);
    // Lengths 7 and 8192 with a valid length HMAC.
    for (uint32_t total : {7u, 8192u}) {
      Bytes p(12, 0);
      p[0] = static_cast<uint8_t>(total);
      p[1] = static_cast<uint8_t>(total >> 8);
      uint8_t mac[20];
      Mac(v.sha1, CounterKey(userKey, 4), p.data(), 2, mac);
      p[2] = mac[0];
      p[3] = mac[1];
      EXPECT_FALSE(RunOp(*plugin, Op::PostDecrypt, p).ok) << total;
    }
    // Counter 4 is still the expected one after all the rejected packets above.
    EXPECT_EQ(RunOp(*plugin, Op::PostDecrypt, DataPacketFor(v.sha1, userKey, 4, FromText("z"))).data, FromText("z"));
  }
}

// The two directions differ. A sent datagram gains the user id and an HMAC under the user key, 8
// bytes in all; a reply carries only a 4-byte HMAC under the cipher key. Neither uses a counter.
TEST(PluginAuthAes128, UdpDatagrams) {
  for (const Variant& v : kVariants) {
    auto plugin = MakeProtocol(v.name, "1234:key");
    Bytes userKey = UserKeyOf(v.sha1, "key");
    Bytes payload = FromHex("01 0a 00 00 01 00 35 de ad");
    Result out = RunOp(*plugin, Op::UdpPreEncrypt, payload);
    ASSERT_EQ(out.data.size(), payload.size() + 8);
    EXPECT_EQ(Bytes(out.data.begin(), out.data.begin() + payload.size()), payload);
    EXPECT_EQ(ToHex(out.data.data() + payload.size(), 4), "d2040000");
    uint8_t mac[20];
    Mac(v.sha1, userKey, out.data.data(), payload.size() + 4, mac);
    EXPECT_EQ(ToHex(out.data.data() + payload.size() + 4, 4), ToHex(mac, 4));

    Bytes reply = payload;
    Mac(v.sha1, TestKey(), reply.data(), reply.size(), mac);
    reply.insert(reply.end(), mac, mac + 4);
    Result in = RunOp(*plugin, Op::UdpPostDecrypt, reply);
    EXPECT_TRUE(in.ok);
    EXPECT_EQ(in.data, payload);
    reply[0] ^= 1;
    EXPECT_FALSE(RunOp(*plugin, Op::UdpPostDecrypt, reply).ok);
    // Four bytes have room for the HMAC alone, with no payload before it.
    EXPECT_FALSE(RunOp(*plugin, Op::UdpPostDecrypt, FromHex("01 02 03 04")).ok);
  }
}

TEST(PluginAuthAes128, ResetClearsUserKeyAndCounters) {
  auto plugin = MakeProtocol("auth_aes128_sha1", "1234:key");
  // 3000 bytes exceed what the first packet takes, so data packets follow and move the send
  // counter past 1.
  RunOp(*plugin, Op::PreEncrypt, Bytes(3000, 1));
  auto* typed = static_cast<CProtocol_auth_aes128_md5*>(plugin.get());
  EXPECT_GT(typed->SendCounter(), 1u);
  plugin->Reset(TestIV().data(), 16, TestKey().data(), 32);
  EXPECT_EQ(typed->SendCounter(), 1u);
  EXPECT_EQ(typed->ReceiveCounter(), 1u);
  EXPECT_EQ(typed->UserKeyLength(), 0);
  // The 9 matches the 8 fixed bytes of a data packet plus the shortest padding of 1.
  EXPECT_EQ(CreatePlugin("auth_aes128_md5", "")->Overhead(), 9);
}

}  // namespace
