// tls1.2_ticket_auth / tls1.2_ticket_fastauth: the ClientHello field by field,
// SNI rules, the Finished message, hold-back until the server's handshake is verified,
// record sizing in application-data mode, and the receive side.
#include <gtest/gtest.h>

#include "plugin_test_support.h"
#include "plugins/obfs_tls12_ticket_auth.h"

using namespace plugin_test;

namespace {

// Yields 128 bytes, a four-byte little-endian draw for each of the 32 id bytes, with the values
// 100 to 131. They have to come first in a script, because the id is drawn while MakeObfs runs.
Bytes IdScript() {
  Bytes script;
  for (uint32_t i = 0; i < 32; ++i) script = Concat({script, Below(i + 100)});
  return script;
}

// Passes the parameter both to CreatePlugin and in the server information. The key must stay
// TestKey, since Hmac10 computes its expected values with that key.
std::unique_ptr<CObfs> MakeObfs(const char* name, const std::string& parameter,
                                const std::string& host = "example.com") {
  auto plugin = CreatePlugin(name, parameter);
  plugin->SetServerInfo(MakeServerInfo(*plugin, TestIV(), TestKey(), host, 443, parameter));
  return plugin;
}

// The HMAC key is the 32-byte TestKey followed by the 32-byte id, and only the first 10 of the 20
// digest bytes are kept. Because the id is part of the key, a MAC made for one id does not match
// another.
Bytes Hmac10(const Bytes& id, const uint8_t* data, size_t length) {
  Bytes key = Concat({TestKey(), id});
  uint8_t mac[20];
  HmacSha1(key.data(), key.size(), data, length, mac);
  return Bytes(mac, mac + 10);
}

// The unchecked cast is valid only for plug-ins created under the two ticket names. The id is
// copied out, so a value taken before Reset can still be compared afterwards.
Bytes IdOf(CObfs& plugin) {
  auto& typed = static_cast<CObfsTls12TickAuth&>(plugin);
  return Bytes(typed.Id(), typed.Id() + 32);
}

// A server handshake the client accepts: ServerHello (time, random, HMAC), optionally a
// ticket record, ChangeCipherSpec, Finished ending in the HMAC over everything before.
Bytes ServerHandshake(const Bytes& id, bool ticket) {
  Bytes hello = FromHex("03 03 5f 5e 12 34");
  hello.resize(hello.size() + 18, 0x42);
  // Skips the two version bytes and covers the 4 time bytes plus the 18 random bytes, the same
  // 22-byte span as in the ClientHello.
  Bytes mac = Hmac10(id, hello.data() + 2, 22);
  hello = Concat({hello, mac, {0x20}, id, FromHex("c0 2f 00 00 05 ff 01 00 01 00")});
  // Both lengths are written as a single low byte under zero high bytes, which works because the
  // body is small: 34 + 1 + 32 + 10 = 77 bytes, so the handshake length is 77 and the record
  // length 81.
  Bytes out = {0x16,
               0x03,
               0x03,
               0x00,
               static_cast<uint8_t>(hello.size() + 4),
               0x02,
               0x00,
               0x00,
               static_cast<uint8_t>(hello.size())};
  out = Concat({out, hello});
  if (ticket) out = Concat({out, FromHex("16 03 03 00 08 04 00 00 04 01 02 03 04")});
  // The Finished record declares 0x20 = 32 body bytes: 22 filler bytes here and the 10 HMAC bytes
  // appended below.
  out = Concat({out, FromHex("14 03 03 00 01 01 16 03 03 00 20"), Bytes(22, 0x24)});
  // The HMAC runs over all records so far, including their headers: 119 bytes without the ticket
  // record and 132 with it, giving handshakes of 129 and 142 bytes.
  return Concat({out, Hmac10(id, out.data(), out.size())});
}

// Wraps data in one application-data record with a big-endian length, so 500 bytes get the header
// 17 03 03 01 f4. The two length bytes limit data to 65535 bytes.
Bytes Record(const Bytes& data) {
  Bytes out = {0x17, 0x03, 0x03, static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size())};
  return Concat({out, data});
}

TEST(PluginTlsTicket, ClientHelloLayout) {
  struct Case {
    std::string host, parameter, sni;
  } cases[] = {
      {"example.com", "", "example.com"},
      {"1.2.3.4", "", ""},
      {"ignored.net", " cdn.example.org ", "cdn.example.org"},
      {"x.com", "10.0.0.1", ""},
  };
  CreatePlugin("tls1.2_ticket_auth", "");  // the shared identity exists before the script starts
  for (const Case& c : cases) {
    // The script follows the order in which the plug-in draws: id, ticket length, the hello's
    // random bytes, ticket content. An additional or reordered draw shifts everything behind it
    // and fails the byte comparisons below.
    ScriptedSeams seams(Concat({IdScript(), Below(100) /* T = 164 */, Bytes(18, 0x21), Bytes(164, 0x22)}));
    auto plugin = MakeObfs("tls1.2_ticket_auth", c.parameter, c.host);
    Bytes id = IdOf(*plugin);
    for (uint32_t i = 0; i < 32; ++i) ASSERT_EQ(id[i], (i + 100) % 255);
    Result r = RunOp(*plugin, Op::Encode, Bytes(500, 0x55));
    ASSERT_TRUE(r.ok);
    const Bytes& h = r.data;
    const size_t n = c.sni.size(), T = 164;
    // The 297 fixed bytes are 110 up to the extensions, 5 + 9 + 4 + 4 for the extension parts
    // around the name and ticket, and 165 for the tail. With example.com (n = 11) the hello has
    // 472 bytes, and none of the 500 payload bytes are in it.
    ASSERT_EQ(h.size(), n + 297 + T);
    EXPECT_EQ(ToHex(h.data(), 3), "160301");
    // Each nested length counts what follows it: 5 bytes less than the total here, 9 less for the
    // handshake body and 110 less for the extensions.
    EXPECT_EQ(BE16(h.data() + 3), n + 292 + T);
    EXPECT_EQ(h[5], 0x01);
    EXPECT_EQ(h[6], 0x00);
    EXPECT_EQ(BE16(h.data() + 7), n + 288 + T);
    EXPECT_EQ(ToHex(h.data() + 9, 2), "0303");
    EXPECT_EQ(BE32(h.data() + 11), FixedClock()) << "time, big-endian";
    EXPECT_EQ(Bytes(h.begin() + 15, h.begin() + 33), Bytes(18, 0x21));
    EXPECT_EQ(Bytes(h.begin() + 33, h.begin() + 43), Hmac10(id, h.data() + 11, 22));
    EXPECT_EQ(h[43], 0x20);
    EXPECT_EQ(Bytes(h.begin() + 44, h.begin() + 76), id);
    EXPECT_EQ(ToHex(h.data() + 76, 32), "001cc02bc02fcca9cca8cc14cc13c00ac014c009c013009c0035002f000a0100");
    EXPECT_EQ(BE16(h.data() + 108), n + 187 + T);
    const uint8_t* e = h.data() + 110;
    EXPECT_EQ(ToHex(e, 5), "ff01000100");
    // The three nested lengths are n + 5, n + 3 and n, so example.com gives 16, 14 and 11.
    Bytes sniExtension = Concat({FromHex("00 00"),
                                 {0, static_cast<uint8_t>(n + 5)},
                                 {0, static_cast<uint8_t>(n + 3)},
                                 {0},
                                 {0, static_cast<uint8_t>(n)},
                                 FromText(c.sni)});
    EXPECT_EQ(Bytes(e + 5, e + 14 + n), sniExtension) << c.host << " / " << c.parameter;
    // A numeric address is not sent as a name, but the extension itself remains, with a
    // zero-length name.
    if (n == 0) {
      EXPECT_EQ(ToHex(e + 5, 9), "000000050003000000");
    }
    e += 14 + n;
    EXPECT_EQ(ToHex(e, 4), "00170000");
    EXPECT_EQ(ToHex(e + 4, 4), "002300a4");
    EXPECT_EQ(Bytes(e + 8, e + 8 + T), Bytes(T, 0x22));
    e += 8 + T;
    EXPECT_EQ(ToHex(e, 63),
              "000d0016001406010603050105030401040303010303020102030005000501000000000012000075500000000b000201000"
              "00a0006000400170018001500"
              "66");
    // The preceding 0x0066 announces these 102 zero bytes, which end the hello.
    EXPECT_EQ(Bytes(e + 63, e + 165), Bytes(102, 0));
    EXPECT_EQ(e + 165, h.data() + h.size());
  }
}

TEST(PluginTlsTicket, HostListPicksOne) {
  for (uint32_t pick : {0u, 1u}) {
    // Created before the script is installed, so the id does not consume the four bytes meant for
    // the host choice.
    auto plugin = MakeObfs("tls1.2_ticket_auth", "one.example, two.example");
    ScriptedSeams seams(Below(pick));
    Result r = RunOp(*plugin, Op::Encode, {});
    std::string expected = pick == 0 ? "one.example" : "two.example";
    // The name starts at 124: 110 bytes before the extensions, 5 for the first one and 9 for the
    // header of the name extension.
    std::string sni(r.data.begin() + 124, r.data.begin() + 124 + expected.size());
    EXPECT_EQ(sni, expected);
  }
}

TEST(PluginTlsTicket, FinishedAndHeldDataAfterTheServerHandshake) {
  for (bool ticket : {false, true}) {
    auto plugin = MakeObfs("tls1.2_ticket_auth", "");
    Bytes id = IdOf(*plugin);
    Bytes data(500, 0x55);
    Result hello = RunOp(*plugin, Op::Encode, data);
    EXPECT_EQ(hello.data[0], 0x16) << "only the ClientHello";
    Result more = RunOp(*plugin, Op::Encode, Bytes(10, 0x66));
    EXPECT_TRUE(more.data.empty()) << "held until the server's handshake";

    Result verify = RunOp(*plugin, Op::Decode, ServerHandshake(id, ticket));
    EXPECT_TRUE(verify.ok);
    EXPECT_TRUE(verify.data.empty());
    // The flag tells the caller that the plug-in has something to send, and the empty Encode below
    // collects it.
    EXPECT_EQ(verify.sendBack, 1);

    Result flush = RunOp(*plugin, Op::Encode, {});
    const Bytes& f = flush.data;
    // 43 is ChangeCipherSpec (6) plus Finished (5 + 32). The held writes follow as separate
    // records in their original order, 5 + 500 and 5 + 10.
    ASSERT_EQ(f.size(), 43u + 505 + 15);
    EXPECT_EQ(ToHex(f.data(), 11), "1403030001011603030020");
    EXPECT_EQ(Bytes(f.begin() + 33, f.begin() + 43), Hmac10(id, f.data(), 33));
    EXPECT_EQ(ToHex(f.data() + 43, 5), "17030301f4");
    EXPECT_EQ(Bytes(f.begin() + 48, f.begin() + 548), data);
    EXPECT_EQ(Bytes(f.begin() + 548, f.end()), Record(Bytes(10, 0x66)));
    auto& typed = static_cast<CObfsTls12TickAuth&>(*plugin);
    EXPECT_EQ(typed.HandshakeState(), 15);
  }
}

TEST(PluginTlsTicket, FastAuthSendsFinishedWithoutWaiting) {
  auto plugin = MakeObfs("tls1.2_ticket_fastauth", "");
  Bytes id = IdOf(*plugin);
  RunOp(*plugin, Op::Encode, Bytes(20, 1));
  // No Decode has run yet. The second Encode alone releases Finished, the data held from the first
  // call and its own data.
  Result second = RunOp(*plugin, Op::Encode, Bytes(30, 2));
  ASSERT_EQ(second.data.size(), 43u + 25 + 35);
  EXPECT_EQ(Bytes(second.data.begin() + 33, second.data.begin() + 43), Hmac10(id, second.data.data(), 33));
  EXPECT_EQ(Bytes(second.data.begin() + 43, second.data.end()), Concat({Record(Bytes(20, 1)), Record(Bytes(30, 2))}));
  EXPECT_EQ(RunOp(*plugin, Op::Encode, Bytes(5, 3)).data, Record(Bytes(5, 3)));
  RunOp(*plugin, Op::Decode, ServerHandshake(id, false));
  // Finished has already gone out, so verifying the server's handshake leaves nothing to flush.
  EXPECT_TRUE(RunOp(*plugin, Op::Encode, {}).data.empty());
  EXPECT_EQ(static_cast<CObfsTls12TickAuth&>(*plugin).HandshakeState(), 15);
}

TEST(PluginTlsTicket, ApplicationDataRecordSizes) {
  auto plugin = MakeObfs("tls1.2_ticket_auth", "");
  Bytes id = IdOf(*plugin);
  // Completes the handshake with empty writes, so that no payload record is counted before the
  // 10000 bytes.
  RunOp(*plugin, Op::Encode, {});
  RunOp(*plugin, Op::Decode, ServerHandshake(id, false));
  RunOp(*plugin, Op::Encode, {});
  Bytes data(10000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  Result r = RunOp(*plugin, Op::Encode, data);
  size_t offset = 0, remaining = data.size(), records = 0;
  Bytes joined;
  while (offset < r.data.size()) {
    ASSERT_EQ(ToHex(r.data.data() + offset, 3), "170303");
    size_t size = BE16(r.data.data() + offset + 3);
    // Sizes are random here, so only their ranges are checked. Five records of at most 575 bytes
    // take 2875, which leaves at least 7125 for the larger range.
    if (records < 5 && remaining > 256) {
      EXPECT_GE(size, 64u);
      EXPECT_LE(size, 575u);
    } else if (remaining > 2048) {
      EXPECT_GE(size, 100u);
      EXPECT_LE(size, 4195u);
    } else {
      EXPECT_EQ(size, remaining) << "the rest in one record";
    }
    joined.insert(joined.end(), r.data.begin() + offset + 5, r.data.begin() + offset + 5 + size);
    offset += 5 + size;
    remaining -= size;
    ++records;
  }
  EXPECT_EQ(joined, data);
  EXPECT_EQ(static_cast<CObfsTls12TickAuth&>(*plugin).RecordsSent(), static_cast<int>(records));
}

TEST(PluginTlsTicket, ReceiveSide) {
  auto plugin = MakeObfs("tls1.2_ticket_auth", "");
  Bytes id = IdOf(*plugin);
  RunOp(*plugin, Op::Encode, {});
  Bytes handshake = ServerHandshake(id, true);
  // Handshake split: fewer than 76 bytes wait; a partial last record waits.
  Result a = RunOp(*plugin, Op::Decode, Bytes(handshake.begin(), handshake.begin() + 50));
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.sendBack, 0);
  Bytes appData = Record(FromText("early"));
  Bytes rest = Concat({Bytes(handshake.begin() + 50, handshake.end()), appData});
  // Splits the 142-byte handshake so that this read ends 5 bytes short of the Finished HMAC. The
  // reads are 50, 87 and 15 bytes, the last holding those 5 and the 10-byte data record.
  Result b = RunOp(*plugin, Op::Decode, Bytes(rest.begin(), rest.end() - static_cast<long>(appData.size()) - 5));
  EXPECT_TRUE(b.ok);
  EXPECT_EQ(b.sendBack, 0) << "the Finished record is incomplete";
  Result c = RunOp(*plugin, Op::Decode, Bytes(rest.end() - static_cast<long>(appData.size()) - 5, rest.end()));
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.sendBack, 1);
  // Application data that arrives behind the handshake is
  // delivered by the same call, not left for a next call that may never come.
  EXPECT_EQ(c.data, FromText("early"));

  // A record split across reads is delivered when complete; two records in one read.
  Bytes r1 = Record(Bytes(3000, 7)), r2 = Record(FromText("tail"));
  Bytes both = Concat({r1, r2});
  // The first record takes 3005 bytes on the wire, so 1000 bytes yield no partial output.
  EXPECT_TRUE(RunOp(*plugin, Op::Decode, Bytes(both.begin(), both.begin() + 1000)).data.empty());
  EXPECT_EQ(RunOp(*plugin, Op::Decode, Bytes(both.begin() + 1000, both.end())).data,
            Concat({Bytes(3000, 7), FromText("tail")}));
  // A large burst grows the output beyond its first 22000 bytes.
  Bytes burst;
  for (int i = 0; i < 10; ++i) burst = Concat({burst, Record(Bytes(4000, static_cast<uint8_t>(i)))});
  EXPECT_EQ(RunOp(*plugin, Op::Decode, burst).data.size(), 40000u);
  // Not application data: failure.
  EXPECT_FALSE(RunOp(*plugin, Op::Decode, FromHex("16 03 03 00 01 00")).ok);
}

TEST(PluginTlsTicket, BadServerHandshakeFails) {
  auto plugin = MakeObfs("tls1.2_ticket_auth", "");
  Bytes id = IdOf(*plugin);
  RunOp(*plugin, Op::Encode, {});
  Bytes badHello = ServerHandshake(id, false);
  badHello[20] ^= 1;  // inside the random field covered by the first HMAC
  EXPECT_FALSE(RunOp(*plugin, Op::Decode, badHello).ok);

  // A fresh plug-in with its own id, so the failure above cannot influence this case. Its first
  // HMAC is intact, which leaves the Finished check as the one that must reject.
  auto other = MakeObfs("tls1.2_ticket_auth", "");
  Bytes otherId = IdOf(*other);
  RunOp(*other, Op::Encode, {});
  Bytes badFinished = ServerHandshake(otherId, false);
  badFinished.back() ^= 1;
  EXPECT_FALSE(RunOp(*other, Op::Decode, badFinished).ok);
  EXPECT_EQ(other->Overhead(), 5);
}

TEST(PluginTlsTicket, ResetDrawsNewIdAndClearsState) {
  auto plugin = MakeObfs("tls1.2_ticket_auth", "");
  Bytes before = IdOf(*plugin);
  // Sends a hello and leaves 10 bytes held, so Reset has state to clear.
  RunOp(*plugin, Op::Encode, Bytes(10, 1));
  // Key and IV are the same as before, so a changed id can only come from a new draw.
  plugin->Reset(TestIV().data(), 16, TestKey().data(), 32);
  EXPECT_NE(IdOf(*plugin), before);
  EXPECT_EQ(static_cast<CObfsTls12TickAuth&>(*plugin).HandshakeState(), 0);
  EXPECT_EQ(plugin->Overhead(), 5);
  EXPECT_EQ(RunOp(*plugin, Op::Encode, {}).data[0], 0x16);
}

}  // namespace
