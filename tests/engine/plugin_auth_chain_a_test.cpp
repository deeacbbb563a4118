// auth_chain_a: the first packet, the hash chain, padding and payload position,
// RC4 payloads, units from the server's MSS, the receive side and UDP datagrams. The test
// side re-implements the server's view of the wire format (own xorshift128+, own packet parser).
#include <gtest/gtest.h>

#include "plugin_test_support.h"
#include "plugins/protocol_auth_chain_a.h"

using namespace plugin_test;

namespace {

// ---- the test's own generator and packet codec (server view) ----

struct Xorshift {
  // The two state words carry over between calls: Padding reseeds them for a packet and Position
  // draws the next number from the same sequence. Swapping those calls, or adding a draw between
  // them, moves the payload to the wrong place.
  uint64_t s0 = 0, s1 = 0;
  uint64_t Next() {
    uint64_t x = s0, y = s1;
    s0 = y;
    x ^= x << 23;
    s1 = x ^ y ^ (x >> 17) ^ (y >> 26);
    return s1 + y;
  }
  // Reads eight bytes with the least significant first by walking down from p[7], so the result
  // does not depend on the host's byte order. The bytes 01 02 followed by six zeros give 0x0201.
  static uint64_t Word(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
  }
  // Works on a copy because the caller still needs the unmodified hash for masking and keys. The
  // length replaces the first two bytes, low byte first: 1441 is 0x05A1, so h[0] = A1 and h[1] =
  // 05. Four outputs are then discarded before the first one that counts.
  void SeedLength(const uint8_t* hash, int length) {
    uint8_t h[16];
    std::memcpy(h, hash, 16);
    h[0] = static_cast<uint8_t>(length);
    h[1] = static_cast<uint8_t>(length >> 8);
    s0 = Word(h);
    s1 = Word(h + 8);
    for (int i = 0; i < 4; ++i) Next();
  }
  // Shorter payloads may get more padding: at most 1020 bytes up to length 400, 520 up to 900, 126
  // up to 1300 and 30 up to 1440. Above 1440 it returns before seeding, so the state stays as the
  // previous packet left it.
  int Padding(int length, const uint8_t* hash) {
    if (length > 1440) return 0;
    SeedLength(hash, length);
    uint64_t v = Next();
    return static_cast<int>(length > 1300 ? v % 31 : length > 900 ? v % 127 : length > 400 ? v % 521 : v % 1021);
  }
  // Needs a nonzero padding, since it is the divisor, and must directly follow Padding for the
  // same packet. The result is 0 to padding - 1, so at least one padding byte always follows the
  // payload.
  int Position(int padding) { return static_cast<int>(Next() % 8589934609ULL % static_cast<uint64_t>(padding)); }
};

// Appends the counter with its low byte first, so every packet has its own HMAC key. User key
// "key" with counter 1 gives 6b 65 79 01 00 00 00.
Bytes CounterKey(const Bytes& userKey, uint32_t counter) {
  Bytes key = userKey;
  for (int i = 0; i < 4; ++i) key.push_back(static_cast<uint8_t>(counter >> (8 * i)));
  return key;
}

// The RC4 key is the MD5 of two Base64 texts joined without a separator: the user key first, then
// the 16-byte hash. The digest is used whole as the 16-byte key.
Bytes Rc4Key(const Bytes& userKey, const uint8_t* hash) {
  std::string text = Base64Encode(userKey.data(), userKey.size()) + Base64Encode(hash, 16);
  Bytes key(16);
  Md5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), key.data());
  return key;
}

// One direction of the chain as the peer sees it.
struct Chain {
  Bytes userKey;
  // Holds the complete HMAC of the previous packet, or the hash from the authentication block
  // before the first one. Bytes 14 and 15 mask the next length, and all but the two bytes replaced
  // by the length help seed the padding.
  uint8_t hash[16] = {};
  // Advances by one for each packet, whether parsed or built. Each direction therefore needs its
  // own Chain, and no packet may be skipped.
  uint32_t counter = 1;
  Xorshift generator;
  // Keyed once per connection and never restarted between packets, so payloads have to pass
  // through it in wire order.
  Rc4Stream rc4;

  // Parses one packet at p (all of it present); returns its size and the payload.
  size_t Parse(const uint8_t* p, size_t available, Bytes& payload, int* paddingOut = nullptr) {
    int length = (p[0] ^ hash[14]) + 256 * (p[1] ^ hash[15]);
    int padding = generator.Padding(length, hash);
    // The 4 extra bytes are the masked length in front and the shortened HMAC behind, two bytes
    // each. A payload of 1441 has no padding and takes 1445 bytes.
    size_t total = static_cast<size_t>(length + padding + 4);
    EXPECT_LE(total, available);
    uint8_t mac[16];
    Bytes key = CounterKey(userKey, counter);
    // The HMAC covers the masked length and the body as sent, with RC4 already applied and padding
    // included. Only its first two bytes travel, so the last two bytes of the packet are left out
    // of the input.
    HmacMd5(key.data(), key.size(), p, total - 2, mac);
    EXPECT_EQ(ToHex(p + total - 2, 2), ToHex(mac, 2)) << "packet HMAC with counter " << counter;
    // Position is skipped when there is no padding, which would make it divide by zero, and when
    // there is no payload to place. The offset counts from the end of the two length bytes.
    int position = (length > 0 && padding > 0) ? generator.Position(padding) : 0;
    payload.assign(p + 2 + position, p + 2 + position + length);
    rc4.Process(payload.data(), payload.size());
    // All 16 bytes are kept although only two were sent. This must come after the length and
    // padding have been worked out, because both depend on the previous hash.
    std::memcpy(hash, mac, 16);
    ++counter;
    if (paddingOut) *paddingOut = padding;
    return total;
  }

  // Mirror image of Parse, used to play the server. The payload is taken by value because RC4
  // encrypts it in place. Padding and position are drawn from the old hash before the new HMAC
  // replaces it.
  Bytes Build(Bytes payload) {
    int length = static_cast<int>(payload.size());
    int padding = generator.Padding(length, hash);
    int position = (length > 0 && padding > 0) ? generator.Position(padding) : 0;
    rc4.Process(payload.data(), payload.size());
    Bytes p = {static_cast<uint8_t>(length ^ hash[14]), static_cast<uint8_t>((length >> 8) ^ hash[15])};
    Bytes body(static_cast<size_t>(padding), 0x99);
    // The body starts as pure padding and the encrypted payload is inserted into it. With padding
    // 10 and position 3 the body is 3 filler bytes, the payload, then 7 filler bytes.
    body.insert(body.begin() + position, payload.begin(), payload.end());
    p.insert(p.end(), body.begin(), body.end());
    uint8_t mac[16];
    Bytes key = CounterKey(userKey, counter++);
    HmacMd5(key.data(), key.size(), p.data(), p.size(), mac);
    std::memcpy(hash, mac, 16);
    p.insert(p.end(), mac, mac + 2);
    return p;
  }
};

std::unique_ptr<CObfs> MakeProtocol(const std::string& parameter, uint16_t overhead = 4) {
  auto plugin = CreatePlugin("auth_chain_a", parameter);
  plugin->SetServerInfo(MakeServerInfo(*plugin, TestIV(), TestKey(), "example.com", 8388, "", overhead));
  return plugin;
}

// The server's view after reading the client's 36-byte authentication block.
struct ServerView {
  Chain fromClient, toClient;
};

// Derives both starting hashes from the block: the client's from the four random bytes under IV
// plus key, the server's from bytes 12 to 31 under the user key. It checks nothing itself; a wrong
// key shows up later as an HMAC mismatch in Parse.
ServerView ReadAuthBlock(const uint8_t* p, const Bytes& userKey) {
  ServerView view;
  Bytes ivKey = Concat({TestIV(), TestKey()});
  HmacMd5(ivKey.data(), ivKey.size(), p, 4, view.fromClient.hash);
  HmacMd5(userKey.data(), userKey.size(), p + 12, 20, view.toClient.hash);
  view.fromClient.userKey = view.toClient.userKey = userKey;
  // Both directions use the same RC4 key, derived from the client hash, but each has its own
  // stream object so that traffic one way does not advance the other.
  Bytes rc4 = Rc4Key(userKey, view.fromClient.hash);
  view.fromClient.rc4.SetKey(rc4.data(), 16);
  view.toClient.rc4.SetKey(rc4.data(), 16);
  return view;
}

TEST(PluginAuthChainA, FirstPacketLayout) {
  auto plugin = MakeProtocol("1234:key", 9);
  CAuthData* shared = plugin->GetSharedData();
  // The connection id and client id are copied before PreEncrypt because sending the first packet
  // advances the shared connection id.
  uint32_t connectionBefore = shared->connectionId;
  uint8_t clientId[4];
  std::memcpy(clientId, shared->clientId, 4);
  // Scripts the four leading random bytes. The first three values are below 255 and stay as they
  // are; 300 wraps to 45, which is the 2d at the end of the expected text.
  ScriptedSeams seams(Concat({Below(10), Below(20), Below(254), Below(300)}));
  Bytes input = FromHex("03 0b 65 78 61 6d 70 6c 65 2e 63 6f 6d 01 bb");
  Result r = RunOp(*plugin, Op::PreEncrypt, input);
  ASSERT_TRUE(r.ok);
  const uint8_t* p = r.data.data();
  Bytes userKey = FromText("key");

  EXPECT_EQ(ToHex(p, 4), "0a14fe2d") << "four random bytes, each value mod 255";
  Bytes ivKey = Concat({TestIV(), TestKey()});
  uint8_t clientHash[16], serverHash[16];
  HmacMd5(ivKey.data(), ivKey.size(), p, 4, clientHash);
  EXPECT_EQ(ToHex(p + 4, 8), ToHex(clientHash, 8));
  // User id 1234 is 0x04D2, stored low byte first as d2 04 00 00. On the wire it is XORed with
  // bytes 8 to 11 of the client hash, directly after the eight that are sent in the clear.
  uint8_t userId[4] = {0xd2, 0x04, 0x00, 0x00};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p[12 + i], userId[i] ^ clientHash[8 + i]) << "masked user id";
  // The AES key is the MD5 of the Base64 user key followed by the protocol name. It opens the
  // single block at offset 16, which holds time, client id, connection id, overhead and a zero
  // field.
  std::string aesText = Base64Encode(userKey.data(), userKey.size()) + "auth_chain_a";
  uint8_t aesKey[16], block[16];
  Md5(reinterpret_cast<const uint8_t*>(aesText.data()), aesText.size(), aesKey);
  Aes128DecryptBlock(aesKey, p + 16, block);
  EXPECT_EQ(LE32(block), FixedClock());
  EXPECT_EQ(ToHex(block + 4, 4), ToHex(clientId, 4));
  EXPECT_EQ(LE32(block + 8), connectionBefore + 1);
  EXPECT_EQ(LE16(block + 12), 9u) << "overhead of the server information";
  EXPECT_EQ(LE16(block + 14), 0u);
  // Covers the masked user id and the still encrypted AES block, 4 + 16 bytes. Four bytes of the
  // result close the 36-byte block, and the full hash starts the server-to-client chain.
  HmacMd5(userKey.data(), userKey.size(), p + 12, 20, serverHash);
  EXPECT_EQ(ToHex(p + 32, 4), ToHex(serverHash, 4));

  auto* typed = static_cast<CProtocolAuthChainA*>(plugin.get());
  EXPECT_EQ(ToHex(typed->LastServerHash(), 16), ToHex(serverHash, 16));

  // The data packet inside: masked with bytes 14-15 of the first HMAC, counter 1.
  EXPECT_EQ(p[36], input.size() ^ clientHash[14]);
  EXPECT_EQ(p[37], 0 ^ clientHash[15]);
  ServerView view = ReadAuthBlock(p, userKey);
  Bytes payload;
  size_t size = view.fromClient.Parse(p + 36, r.data.size() - 36, payload);
  EXPECT_EQ(payload, input);
  EXPECT_EQ(36 + size, r.data.size());
  EXPECT_EQ(ToHex(typed->LastClientHash(), 16), ToHex(view.fromClient.hash, 16));
  // One data packet went out with counter 1, so the next one will use 2.
  EXPECT_EQ(typed->SendCounter(), 2u);
}

TEST(PluginAuthChainA, UnitsFromMssAndOverhead) {
  auto plugin = MakeProtocol("1234:key", 4);
  Bytes input(5000);
  // Gives neighbouring bytes different values, so a lost, repeated or reordered unit would show
  // when the payloads are joined again.
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * 13);
  Result r = RunOp(*plugin, Op::PreEncrypt, input);
  ServerView view = ReadAuthBlock(r.data.data(), FromText("key"));
  size_t offset = 36;
  std::vector<size_t> sizes;
  Bytes all;
  while (offset < r.data.size()) {
    Bytes payload;
    offset += view.fromClient.Parse(r.data.data() + offset, r.data.size() - offset, payload);
    sizes.push_back(payload.size());
    all.insert(all.end(), payload.begin(), payload.end());
  }
  // The first unit is 1200 bytes. Later units are the default MSS less the overhead, 1452 - 4 =
  // 1448, and the rest is 5000 - 1200 - 2 * 1448 = 904.
  EXPECT_EQ(sizes, (std::vector<size_t>{1200, 1448, 1448, 904}));
  EXPECT_EQ(all, input);
}

TEST(PluginAuthChainA, NoPaddingAbove1440AndChainedPackets) {
  auto plugin = MakeProtocol("1234:key");
  Result first = RunOp(*plugin, Op::PreEncrypt, FromHex("01 7f 00 00 01 00 50"));
  ServerView view = ReadAuthBlock(first.data.data(), FromText("key"));
  Bytes payload;
  // The first packet has to be parsed even though its payload is not checked here: it brings the
  // hash, the counter and the RC4 stream to where the next packet expects them.
  view.fromClient.Parse(first.data.data() + 36, first.data.size() - 36, payload);

  Result big = RunOp(*plugin, Op::PreEncrypt, Bytes(1441, 5));
  // Starts at a value Parse cannot produce, so the 0 expected below proves that it was written.
  int padding = -1;
  EXPECT_EQ(view.fromClient.Parse(big.data.data(), big.data.size(), payload, &padding), 1441u + 4);
  EXPECT_EQ(padding, 0);
  EXPECT_EQ(big.data.size(), 1445u);

  Result a = RunOp(*plugin, Op::PreEncrypt, Bytes(100, 1));
  Result b = RunOp(*plugin, Op::PreEncrypt, Bytes(100, 1));
  EXPECT_NE(a.data, b.data) << "identical payloads differ on the wire";
  view.fromClient.Parse(a.data.data(), a.data.size(), payload);
  EXPECT_EQ(payload, Bytes(100, 1));
  view.fromClient.Parse(b.data.data(), b.data.size(), payload);
  EXPECT_EQ(payload, Bytes(100, 1));
}

TEST(PluginAuthChainA, EmptyParameterUsesCipherKey) {
  auto plugin = MakeProtocol("");
  // The first four values feed the leading random bytes, and the next four become the user id,
  // since an empty parameter supplies none. The user key falls back to the cipher key, so the
  // block is read with TestKey.
  ScriptedSeams seams(Concat({Below(1), Below(2), Below(3), Below(4), FromHex("aa bb cc dd")}));
  Result r = RunOp(*plugin, Op::PreEncrypt, FromHex("01 7f 00 00 01 00 50"));
  auto* typed = static_cast<CProtocolAuthChainA*>(plugin.get());
  EXPECT_EQ(ToHex(typed->UserKey(), typed->UserKeyLength()), ToHex(TestKey()));
  EXPECT_EQ(ToHex(typed->UserId(), 4), "aabbccdd");
  ServerView view = ReadAuthBlock(r.data.data(), TestKey());
  Bytes payload;
  view.fromClient.Parse(r.data.data() + 36, r.data.size() - 36, payload);
  EXPECT_EQ(payload, FromHex("01 7f 00 00 01 00 50"));
}

TEST(PluginAuthChainA, ReceiveSideMssSplitsAndRejections) {
  auto plugin = MakeProtocol("1234:key");
  Result first = RunOp(*plugin, Op::PreEncrypt, FromHex("01 7f 00 00 01 00 50"));
  ServerView view = ReadAuthBlock(first.data.data(), FromText("key"));
  Bytes p1 = view.toClient.Build(Concat({FromHex("e8 03"), FromText("hello")}));  // MSS 1000
  Bytes p2 = view.toClient.Build(Bytes(2000, 4));
  Bytes burst = Concat({p1, p2});
  // The cut falls ten bytes into the second packet, which is 2004 bytes long because a 2000-byte
  // payload has no padding. Only "hello" can be delivered; the ten bytes must be kept for the next
  // read.
  Result part = RunOp(*plugin, Op::PostDecrypt, Bytes(burst.begin(), burst.begin() + p1.size() + 10));
  ASSERT_TRUE(part.ok);
  EXPECT_EQ(part.data, FromText("hello")) << "the MSS bytes never reach the local client";
  EXPECT_EQ(plugin->ServerInfo().tcpMss, 1000);
  Result rest = RunOp(*plugin, Op::PostDecrypt, Bytes(burst.begin() + p1.size() + 10, burst.end()));
  ASSERT_TRUE(rest.ok);
  EXPECT_EQ(rest.data, Bytes(2000, 4));

  // The new unit is MSS − overhead = 996.
  Result sent = RunOp(*plugin, Op::PreEncrypt, Bytes(2000, 6));
  Bytes payload;
  // The client's first packet has not been parsed yet in this test. It must go through the chain
  // before the packets in sent, or their lengths would be unmasked with the wrong hash.
  view.fromClient.Parse(first.data.data() + 36, first.data.size() - 36, payload);
  size_t at = 0;
  std::vector<size_t> sizes;
  while (at < sent.data.size()) {
    at += view.fromClient.Parse(sent.data.data() + at, sent.data.size() - at, payload);
    sizes.push_back(payload.size());
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{996, 996, 8}));

  // Two packets in one read, byte by byte delivery of a split one.
  Bytes p3 = view.toClient.Build(FromText("three")), p4 = view.toClient.Build(FromText("four"));
  EXPECT_EQ(RunOp(*plugin, Op::PostDecrypt, Concat({p3, p4})).data, FromText("threefour"));
  Bytes p5 = view.toClient.Build(FromText("five"));
  Bytes got;
  // Every incomplete prefix must report success rather than an error, and must leave the chain
  // untouched, so that the last byte completes a valid packet.
  for (uint8_t byte : p5) {
    Result r = RunOp(*plugin, Op::PostDecrypt, {byte});
    ASSERT_TRUE(r.ok);
    got.insert(got.end(), r.data.begin(), r.data.end());
  }
  EXPECT_EQ(got, FromText("five"));
}

TEST(PluginAuthChainA, RejectsWrongHmacWrongCounterAndLongPackets) {
  struct Case {
    const char* name;
    int tamper;  // 0 HMAC byte, 1 counter, 2 length >= 4096
  } cases[] = {{"HMAC", 0}, {"counter", 1}, {"length", 2}};
  for (const Case& c : cases) {
    auto plugin = MakeProtocol("1234:key");
    Result first = RunOp(*plugin, Op::PreEncrypt, FromHex("01 7f 00 00 01 00 50"));
    ServerView view = ReadAuthBlock(first.data.data(), FromText("key"));
    // The bytes ac 05 are 0x05AC, an MSS of 1452. Accepting this packet first shows that both
    // sides are in step, so the later failure can only come from the tampering.
    Bytes good = view.toClient.Build(Concat({FromHex("ac 05"), FromText("ok")}));
    ASSERT_EQ(RunOp(*plugin, Op::PostDecrypt, good).data, FromText("ok"));
    Bytes bad;
    if (c.tamper == 0) {
      bad = view.toClient.Build(FromText("x"));
      bad.back() ^= 1;
    } else if (c.tamper == 1) {
      // The client expects counter 2 after the good packet, but this one is built with 3. Length
      // mask and padding are still right, so only the HMAC key differs.
      view.toClient.counter += 1;
      bad = view.toClient.Build(FromText("x"));
    } else {
      // Unmasks to 0x1000 = 4096. Only five bytes are supplied, far short of a full packet, so the
      // refusal has to come from the length itself and not from waiting for more input.
      bad = {static_cast<uint8_t>(0x00 ^ view.toClient.hash[14]), static_cast<uint8_t>(0x10 ^ view.toClient.hash[15]),
             0, 0, 0};
    }
    EXPECT_FALSE(RunOp(*plugin, Op::PostDecrypt, bad).ok) << c.name;
  }
}

TEST(PluginAuthChainA, UdpDatagrams) {
  auto plugin = MakeProtocol("1234:key");
  Bytes payload = FromHex("01 0a 00 00 01 00 35 12 34 56");
  ScriptedSeams seams(Concat({Below(7), Below(8), Below(9)}));
  Result out = RunOp(*plugin, Op::UdpPreEncrypt, payload);
  ASSERT_TRUE(out.ok);
  const Bytes& d = out.data;
  size_t n = d.size();
  EXPECT_EQ(ToHex(d.data() + n - 8, 3), "070809");
  uint8_t hash[16];
  // Datagrams use the cipher key alone here, without the IV that the TCP block puts in front of
  // it. The hash seeds the padding generator directly: no length is mixed in and no outputs are
  // discarded.
  HmacMd5(TestKey().data(), 32, d.data() + n - 8, 3, hash);
  Xorshift g;
  g.s0 = Xorshift::Word(hash);
  g.s1 = Xorshift::Word(hash + 8);
  size_t padding = g.Next() % 127;
  // The 8 fixed bytes are three random ones, the four-byte masked user id and one HMAC byte. The
  // payload comes first, with the padding between it and this tail.
  EXPECT_EQ(n, payload.size() + padding + 8);
  uint8_t userId[4] = {0xd2, 0x04, 0x00, 0x00};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d[n - 5 + i], userId[i] ^ hash[i]);
  Bytes userKey = FromText("key");
  uint8_t mac[16];
  HmacMd5(userKey.data(), userKey.size(), d.data(), n - 1, mac);
  EXPECT_EQ(d[n - 1], mac[0]);
  // Each datagram gets a fresh RC4 key from its own hash, so it can be decoded without any earlier
  // datagram.
  Bytes rc4Key = Rc4Key(userKey, hash);
  Rc4Stream rc4;
  rc4.SetKey(rc4Key.data(), 16);
  Bytes plain(d.begin(), d.begin() + payload.size());
  rc4.Process(plain.data(), plain.size());
  EXPECT_EQ(plain, payload);

  // A server datagram: RC4 payload ‖ padding ‖ 7 bytes ‖ HMAC byte.
  Bytes tail = FromHex("01 02 03 04 05 06 07");
  // The server direction hashes all seven tail bytes, where the client direction hashes only its
  // three random ones.
  HmacMd5(TestKey().data(), 32, tail.data(), 7, hash);
  g.s0 = Xorshift::Word(hash);
  g.s1 = Xorshift::Word(hash + 8);
  size_t serverPadding = g.Next() % 127;
  Bytes reply = FromText("reply-data");
  Rc4Stream serverRc4;
  Bytes key2 = Rc4Key(userKey, hash);
  serverRc4.SetKey(key2.data(), 16);
  serverRc4.Process(reply.data(), reply.size());
  Bytes datagram = Concat({reply, Bytes(serverPadding, 0x31), tail});
  HmacMd5(userKey.data(), userKey.size(), datagram.data(), datagram.size(), mac);
  datagram.push_back(mac[0]);
  Result in = RunOp(*plugin, Op::UdpPostDecrypt, datagram);
  ASSERT_TRUE(in.ok);
  EXPECT_EQ(in.data, FromText("reply-data"));
  datagram.back() ^= 1;
  EXPECT_FALSE(RunOp(*plugin, Op::UdpPostDecrypt, datagram).ok);
  // Eight bytes hold just the seven-byte tail and the HMAC byte, with no room for a payload.
  EXPECT_FALSE(RunOp(*plugin, Op::UdpPostDecrypt, Bytes(8, 1)).ok);
}

TEST(PluginAuthChainA, GeneratorPaddingThresholds) {
  uint8_t hash[16];
  for (int i = 0; i < 16; ++i) hash[i] = static_cast<uint8_t>(i * 17 + 1);
  ChainGenerator generator;
  Xorshift reference;
  // Takes both sides of each limit: 400 still reduces modulo 1021 and 401 modulo 521, 900 and 901
  // switch to 127, 1300 and 1301 to 31, and 1441 gives none. The same two generators serve all
  // lengths, so leftover state must not affect a result.
  for (int length : {0, 1, 400, 401, 900, 901, 1300, 1301, 1440, 1441, 4000}) {
    EXPECT_EQ(generator.PaddingLength(length, hash), reference.Padding(length, hash)) << length;
  }
  EXPECT_EQ(generator.PaddingLength(1441, hash), 0);
  EXPECT_LT(generator.PaddingLength(1301, hash), 31);
  EXPECT_LT(generator.PaddingLength(1300, hash), 127);
  EXPECT_LT(generator.PaddingLength(900, hash), 521);
  EXPECT_LT(generator.PaddingLength(400, hash), 1021);
}

TEST(PluginAuthChainA, ResetAndOverhead) {
  auto plugin = MakeProtocol("1234:key");
  EXPECT_EQ(plugin->Overhead(), 4);
  // Sending a packet moves the counter past 1, so finding 1 again afterwards proves that Reset
  // restored it. The user key is cleared too, while the overhead stays.
  RunOp(*plugin, Op::PreEncrypt, Bytes(10, 1));
  plugin->Reset(TestIV().data(), 16, TestKey().data(), 32);
  auto* typed = static_cast<CProtocolAuthChainA*>(plugin.get());
  EXPECT_EQ(plugin->Overhead(), 4);
  EXPECT_EQ(typed->SendCounter(), 1u);
  EXPECT_EQ(typed->UserKeyLength(), 0);
}

}  // namespace
