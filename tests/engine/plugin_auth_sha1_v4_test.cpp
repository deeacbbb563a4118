// auth_sha1_v4: first-packet and data-packet layouts with a fixed key, IV,
// time and random source; reassembly and rejection on the receive side.
#include <gtest/gtest.h>

#include "plugin_test_support.h"
#include "plugins/protocol_auth_sha1_v4.h"

using namespace plugin_test;

namespace {

std::unique_ptr<CObfs> MakeProtocol() {
  auto plugin = CreatePlugin("auth_sha1_v4", "");
  plugin->SetServerInfo(MakeServerInfo(*plugin, TestIV(), TestKey(), "example.com", 8388, "", 9));
  return plugin;
}

// A server data packet as the protocol lays it out.
Bytes ServerPacket(const Bytes& payload, uint32_t padding = 3) {
  // The 8 fixed bytes are length (2), length CRC (2) and Adler-32 (4). The padding count includes
  // its own marker, so it must be at least 1. "hello" with padding 3 makes 16 bytes.
  uint32_t total = padding + static_cast<uint32_t>(payload.size()) + 8;
  Bytes p(total, 0);
  p[0] = static_cast<uint8_t>(total >> 8);
  p[1] = static_cast<uint8_t>(total);
  // Only the two length bytes are covered, so a receiver can check the length before the rest has
  // arrived. The low 16 bits are stored, low byte first.
  uint32_t crc = Crc32(p.data(), 2);
  p[2] = static_cast<uint8_t>(crc);
  p[3] = static_cast<uint8_t>(crc >> 8);
  // Counts below 128 fit in a single marker byte. Larger ones take FF and two bytes, high byte
  // first, so 200 becomes ff 00 c8; those three bytes are part of the 200.
  if (padding < 128) {
    p[4] = static_cast<uint8_t>(padding);
  } else {
    p[4] = 0xFF;
    p[5] = static_cast<uint8_t>(padding >> 8);
    p[6] = static_cast<uint8_t>(padding);
  }
  std::copy(payload.begin(), payload.end(), p.begin() + 4 + padding);
  // Must come after the length, CRC, marker and payload are in place, because it covers everything
  // before its own four bytes.
  uint32_t adler = Adler32(p.data(), total - 4);
  for (int i = 0; i < 4; ++i) p[total - 4 + i] = static_cast<uint8_t>(adler >> (8 * i));
  return p;
}

// The total covers the whole packet from length to checksum, so adding it to an offset leads to
// the next packet. The padding includes the marker.
struct DataPacket {
  uint32_t total;
  uint32_t padding;
  Bytes payload;
};

// Checks one client data packet at `p` and returns its fields.
DataPacket CheckDataPacket(const uint8_t* p) {
  DataPacket d;
  d.total = BE16(p);
  EXPECT_EQ(LE16(p + 2), Crc32(p, 2) & 0xFFFF) << "length CRC, least significant byte first";
  d.padding = p[4] == 0xFF ? BE16(p + 5) : p[4];
  // Starts behind the marker, which is one or three bytes long and counts as padding without being
  // zero.
  for (uint32_t i = (p[4] == 0xFF ? 3 : 1); i < d.padding; ++i) EXPECT_EQ(p[4 + i], 0) << "padding bytes are zero";
  d.payload.assign(p + 4 + d.padding, p + d.total - 4);
  EXPECT_EQ(LE32(p + d.total - 4), Adler32(p, d.total - 4)) << "Adler-32 over the rest";
  return d;
}

TEST(PluginAuthSha1V4, FirstPacketLayout) {
  // RandomBelow(1024) → 40, so R = 41; then 41 padding bytes, then the data packets'
  // RandomBelow values.
  auto plugin = MakeProtocol();
  ScriptedSeams seams(Concat({Below(40), Bytes(41, 0x33), Below(0)}));
  CAuthData* shared = plugin->GetSharedData();
  uint32_t connectionBefore = shared->connectionId;
  uint8_t clientId[4];
  std::memcpy(clientId, shared->clientId, 4);

  Bytes header = FromHex("01 0a 01 02 03 00 50");
  // The seven header bytes are an address type, an IPv4 address and a port. They travel in the
  // first packet, while the 3000 bytes behind them go into ordinary data packets of the same
  // output.
  Bytes input = Concat({header, Bytes(3000, 0x77)});
  Result r = RunOp(*plugin, Op::PreEncrypt, input);
  ASSERT_TRUE(r.ok);
  const uint8_t* p = r.data.data();

  // The 28 fixed bytes are length (2), CRC (4), time, client id and connection id (12) and the
  // shortened HMAC (10). Here N = 41 + 7 + 28 = 76.
  const uint32_t R = 41, D = 7, N = R + D + 28;
  EXPECT_EQ(BE16(p), N) << "total length, big-endian";
  // Unlike the CRC of data packets, this one also takes in the protocol name and the cipher key,
  // and all 32 bits are sent.
  Bytes crcInput = Concat({Bytes{p[0], p[1]}, FromText("auth_sha1_v4"), TestKey()});
  EXPECT_EQ(LE32(p + 2), Crc32(crcInput.data(), crcInput.size()));
  EXPECT_EQ(p[6], R) << "one-byte padding marker";
  // Starts at 1 because the marker has overwritten the first of the 41 scripted padding bytes.
  for (uint32_t i = 1; i < R; ++i) EXPECT_EQ(p[6 + i], 0x33);
  EXPECT_EQ(LE32(p + 6 + R), FixedClock());
  EXPECT_EQ(ToHex(p + 10 + R, 4), ToHex(clientId, 4));
  EXPECT_EQ(LE32(p + 14 + R), connectionBefore + 1);
  EXPECT_EQ(shared->connectionId, connectionBefore + 1);
  EXPECT_EQ(ToHex(p + 18 + R, D), ToHex(header));
  Bytes macKey = Concat({TestIV(), TestKey()});
  uint8_t mac[20];
  // Keyed with IV followed by key and computed over all but the last ten bytes. SHA-1 yields 20
  // bytes, of which the first ten are sent.
  HmacSha1(macKey.data(), macKey.size(), p, N - 10, mac);
  EXPECT_EQ(ToHex(p + N - 10, 10), ToHex(mac, 10));

  // 3000 bytes after the header: packets of 2000 (padding 1) and 1000.
  DataPacket first = CheckDataPacket(p + N);
  EXPECT_EQ(first.padding, 1u);
  EXPECT_EQ(first.total, 2009u);
  EXPECT_EQ(first.payload, Bytes(2000, 0x77));
  DataPacket second = CheckDataPacket(p + N + first.total);
  EXPECT_EQ(second.payload, Bytes(1000, 0x77));
  // A payload of 1000 lies between 401 and 1300, where the padding is one plus a draw below 256.
  // The 2000-byte packet before it is above that range and has the fixed padding 1.
  EXPECT_GE(second.padding, 1u);
  EXPECT_LE(second.padding, 256u);
  EXPECT_EQ(r.data.size(), N + first.total + second.total);
}

TEST(PluginAuthSha1V4, LargePaddingMarkerAndPaddingRange) {
  // First packet R = 1 + 199 = 200: FF 00 C8.
  auto plugin = MakeProtocol();
  ScriptedSeams seams(Concat({Below(199)}));
  Result r = RunOp(*plugin, Op::PreEncrypt, FromHex("01 7f 00 00 01 00 50"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(ToHex(r.data.data() + 6, 3), "ff00c8");
  // The three marker bytes are already counted in the 200, so the total is 235 and not 238.
  EXPECT_EQ(BE16(r.data.data()), 200u + 7 + 28);
}

TEST(PluginAuthSha1V4, DataPacketPaddingRules) {
  // Payloads above 1300 get padding 1 without a scripted draw, 401 to 1300 get one plus a draw
  // below 256, and up to 400 one plus a draw below 512. The cases sit on both sides of each limit
  // and use the largest draws, 255 and 511.
  struct Case {
    size_t payload;
    Bytes script;
    uint32_t padding;
  } cases[] = {
      {1301, {}, 1}, {1300, Below(255), 256}, {401, Below(10), 11}, {400, Below(511), 512}, {400, Below(199), 200},
  };
  for (const Case& c : cases) {
    auto plugin = MakeProtocol();
    Bytes header = FromHex("01 7f 00 00 01 00 50");
    RunOp(*plugin, Op::PreEncrypt, header);  // the first packet takes the header
    // Installed only after the first packet has gone out, so that packet's own random draws cannot
    // use up the scripted value.
    ScriptedSeams seams(c.script);
    Result r = RunOp(*plugin, Op::PreEncrypt, Bytes(c.payload, 0x42));
    ASSERT_TRUE(r.ok);
    DataPacket d = CheckDataPacket(r.data.data());
    EXPECT_EQ(d.padding, c.padding) << c.payload;
    EXPECT_EQ(d.payload.size(), c.payload);
    EXPECT_EQ(r.data.size(), d.total);
    if (c.padding == 200) {
      EXPECT_EQ(ToHex(r.data.data() + 4, 3), "ff00c8");
    }
  }
}

TEST(PluginAuthSha1V4, PacketCutsAt2000) {
  // A payload of exactly 2000 or 4000 must not leave an empty packet behind, and one byte more
  // opens another packet: 4001 is cut into 2000, 2000 and 1.
  for (auto [size, packets] : {std::pair<size_t, size_t>{2000, 1}, {2001, 2}, {4000, 2}, {4001, 3}}) {
    auto plugin = MakeProtocol();
    RunOp(*plugin, Op::PreEncrypt, FromHex("01 7f 00 00 01 00 50"));
    Result r = RunOp(*plugin, Op::PreEncrypt, Bytes(size, 1));
    size_t offset = 0, count = 0, payload = 0;
    while (offset < r.data.size()) {
      DataPacket d = CheckDataPacket(r.data.data() + offset);
      offset += d.total;
      payload += d.payload.size();
      ++count;
    }
    EXPECT_EQ(count, packets) << size;
    EXPECT_EQ(payload, size);
  }
}

TEST(PluginAuthSha1V4, EmptyInputSendsNothing) {
  auto plugin = MakeProtocol();
  // Even on a fresh connection empty input does not trigger the first packet; the call succeeds
  // with nothing to send.
  Result r = RunOp(*plugin, Op::PreEncrypt, {});
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.data.empty());
}

TEST(PluginAuthSha1V4, ReassemblesSplitAndJoinedPackets) {
  auto plugin = MakeProtocol();
  // The second packet has padding 200, so reassembly also meets the three-byte marker. The sizes
  // are 16 and 3208 bytes, and the cut after six bytes falls inside the first.
  Bytes a = ServerPacket(FromText("hello")), b = ServerPacket(Bytes(3000, 9), 200);
  Bytes both = Concat({a, b});
  // Split inside the first packet: nothing until it is complete.
  Result part = RunOp(*plugin, Op::PostDecrypt, Bytes(both.begin(), both.begin() + 6));
  EXPECT_TRUE(part.ok);
  EXPECT_TRUE(part.data.empty());
  Result rest = RunOp(*plugin, Op::PostDecrypt, Bytes(both.begin() + 6, both.end()));
  EXPECT_TRUE(rest.ok);
  EXPECT_EQ(rest.data, Concat({FromText("hello"), Bytes(3000, 9)})) << "two packets in one read are both delivered";
  // Byte by byte.
  Bytes delivered;
  for (uint8_t byte : a) {
    Result r = RunOp(*plugin, Op::PostDecrypt, {byte});
    ASSERT_TRUE(r.ok);
    delivered.insert(delivered.end(), r.data.begin(), r.data.end());
  }
  EXPECT_EQ(delivered, FromText("hello"));
}

struct RejectCase {
  const char* name;
  Bytes packet;
};

TEST(PluginAuthSha1V4, RejectsBadPacketsAndDropsBufferedInput) {
  Bytes good = ServerPacket(FromText("payload"));
  // Builds a 12-byte packet whose length CRC is valid for the claimed total, so a refusal must
  // come from the length's range: 6 is smaller than the fixed fields and 8192 is the upper limit
  // being tested.
  auto withLength = [](uint32_t total) {
    Bytes p(12, 0);
    p[0] = static_cast<uint8_t>(total >> 8);
    p[1] = static_cast<uint8_t>(total);
    uint32_t crc = Crc32(p.data(), 2);
    p[2] = static_cast<uint8_t>(crc);
    p[3] = static_cast<uint8_t>(crc >> 8);
    return p;
  };
  Bytes badCrc = good;
  badCrc[2] ^= 1;
  Bytes badAdler = good;
  badAdler[good.size() - 1] ^= 1;
  Bytes badPayload = good;
  // With padding 3 the payload starts at offset 7, so this flips a bit in its second byte. The
  // length and its CRC stay right, and only the Adler-32 can reveal the change.
  badPayload[8] ^= 1;
  const RejectCase cases[] = {
      {"length CRC", badCrc},      {"Adler-32 of the last byte", badAdler}, {"payload byte", badPayload},
      {"length 6", withLength(6)}, {"length 8192", withLength(8192)},
  };
  for (const RejectCase& c : cases) {
    auto plugin = MakeProtocol();
    // A complete good packet, then the bad one in the same read: the read fails as a whole.
    Result r = RunOp(*plugin, Op::PostDecrypt, Concat({good, c.packet}));
    EXPECT_FALSE(r.ok) << c.name;
    // After the failure the buffer is empty: a good packet decodes on its own.
    Result after = RunOp(*plugin, Op::PostDecrypt, good);
    EXPECT_TRUE(after.ok) << c.name;
    EXPECT_EQ(after.data, FromText("payload")) << c.name;
  }
}

TEST(PluginAuthSha1V4, PaddingPastTheChecksumIsRejected) {
  Bytes p = ServerPacket(FromText("x"), 1);
  p[4] = 100;  // claims 100 bytes of padding in a 10-byte packet
  // The checksum is made valid again after the change, so the packet gets past it and the padding
  // count alone must cause the refusal. The payload would start at 104, far past the end.
  uint32_t adler = Adler32(p.data(), p.size() - 4);
  for (int i = 0; i < 4; ++i) p[p.size() - 4 + i] = static_cast<uint8_t>(adler >> (8 * i));
  auto plugin = MakeProtocol();
  EXPECT_FALSE(RunOp(*plugin, Op::PostDecrypt, p).ok);
}

TEST(PluginAuthSha1V4, UdpPassesThrough) {
  auto plugin = MakeProtocol();
  Bytes data = FromHex("01 0a 00 00 01 00 35 aa bb");
  EXPECT_EQ(RunOp(*plugin, Op::UdpPreEncrypt, data).data, data);
  EXPECT_EQ(RunOp(*plugin, Op::UdpPostDecrypt, data).data, data);
}

TEST(PluginAuthSha1V4, ClosingAConnectionChangesTheNextClientId) {
  uint8_t before[4], after[4];
  {
    // The identity is copied while the plug-in is alive, because destroying it at the end of this
    // block replaces the shared value.
    auto plugin = MakeProtocol();
    std::memcpy(before, plugin->GetSharedData()->clientId, 4);
  }  // destroyed: redraws the process-wide identity
  auto next = MakeProtocol();
  Result r = RunOp(*next, Op::PreEncrypt, FromHex("01 7f 00 00 01 00 50"));
  // The client id sits behind the padding, so the marker has to be decoded first. Its offset is 10
  // + R: length and CRC take six bytes, the padding R and the time four.
  uint32_t R = r.data[6] == 0xFF ? BE16(r.data.data() + 7) : r.data[6];
  std::memcpy(after, r.data.data() + 10 + R, 4);
  EXPECT_NE(ToHex(before, 4), ToHex(after, 4));
}

TEST(PluginAuthSha1V4, Overhead) {
  EXPECT_EQ(CreatePlugin("auth_sha1_v4", "")->Overhead(), 9);
  EXPECT_TRUE(CreatePlugin("auth_sha1_v4", "")->IsAuthProtocol());
}

}  // namespace
