// Gateway frames as bytes: which frames are valid, the Shadowsocks UDP payload a frame
// becomes, and the reply frame a decoded server reply becomes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/gateway_frame.h"

namespace {

// Each byte gives two lowercase digits, high half first. Reading the bytes as unsigned char keeps
// values from 0x80 up from becoming negative indexes into the digit table.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
  return hex;
}

// Reverses Hex by reading two digits at a time from the start, so the text must have no
// separators. A lone last digit is dropped.
std::string Bytes(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

const uint8_t* Data(const std::string& bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

const std::string kIpv6Loopback = "00000000000000000000000000000001";

// One row of the parse table. The payload and connectionId are compared only when valid is true,
// so rejected rows leave them empty and zero.
struct FrameCase {
  const char* name;
  std::string body;  // hex, the bytes after the length field
  bool valid;
  std::string payload;  // hex of the Shadowsocks UDP payload of a valid frame
  uint16_t connectionId;
};

// GoogleTest finds this function by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class GatewayFrameParse : public ::testing::TestWithParam<FrameCase> {};

TEST_P(GatewayFrameParse, ValidityAndPayload) {
  const FrameCase& c = GetParam();
  const std::string body = Bytes(c.body);
  GatewayFrame frame;
  ASSERT_EQ(ParseGatewayFrame(Data(body), static_cast<int>(body.size()), &frame), c.valid);
  if (!c.valid) return;
  EXPECT_EQ(frame.connectionId, c.connectionId);
  // The body's size is always room enough: the payload drops three bytes (flags and id) and gains
  // one (ATYP), so it is two bytes shorter than the body.
  std::string payload(body.size(), '\0');
  int length = BuildShadowsocksPayload(Data(body), static_cast<int>(body.size()), frame,
                                       reinterpret_cast<uint8_t*>(payload.data()));
  EXPECT_EQ(Hex(payload.substr(0, length)), c.payload);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, GatewayFrameParse,
    ::testing::Values(FrameCase{"Ipv4WithData", "0034120a0000010035" + Hex("query"), true,
                                "010a0000010035" + Hex("query"), 0x1234},
                      FrameCase{"Ipv4WithoutData", "0001000a0000010035", true, "010a0000010035", 1},
                      FrameCase{"Ipv6", "080200" + kIpv6Loopback + "0035" + Hex("q"), true,
                                "04" + kIpv6Loopback + "0035" + Hex("q"), 2},
                      FrameCase{"UnknownFlagBitsIgnored", "f00300c0a800011f90", true, "01c0a800011f90", 3},
                      FrameCase{"RebindStillCarriesData", "0204000a0000010035ff", true, "010a0000010035ff", 4},
                      FrameCase{"Empty", "", false, "", 0}, FrameCase{"OnlyFlagsAndId", "000100", false, "", 0},
                      FrameCase{"Ipv4PortCut", "0001000a00000100", false, "", 0},
                      FrameCase{"Ipv6FlagWithIpv4Address", "0801000a0000010035" + Hex("abcdefghi"), false, "", 0},
                      FrameCase{"Ipv6PortCut", "080100" + kIpv6Loopback + "00", false, "", 0}),
    [](const auto& param) { return std::string(param.param.name); });

struct ReplyCase {
  const char* name;
  std::string decoded;  // hex: ATYP, address, port, data
  std::string frame;    // hex of the whole reply frame; "" when none is sent
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class GatewayReplyFrame : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(GatewayReplyFrame, BytesOfTheFrame) {
  const ReplyCase& c = GetParam();
  const std::string decoded = Bytes(c.decoded);
  // A reply swaps the one ATYP byte for five bytes (two of length, one of flags, two of id), hence
  // four more than the decoded size.
  std::vector<uint8_t> frame(decoded.size() + 4);
  int length = BuildReplyFrame(Data(decoded), static_cast<int>(decoded.size()), 0xBEEF, frame.data());
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(frame.data()), length)), c.frame);
}

// The length field is little-endian and does not count itself. For Ipv4 the body is 1 + 2 + 4 + 2
// + 6 = 15 bytes, written 0f00, and the id 0xBEEF appears as efbe.
INSTANTIATE_TEST_SUITE_P(
    Replies, GatewayReplyFrame,
    ::testing::Values(ReplyCase{"Ipv4", "010a0000010035" + Hex("answer"), "0f0000efbe0a0000010035" + Hex("answer")},
                      ReplyCase{"Ipv4WithoutData", "010a0000010035", "090000efbe0a0000010035"},
                      ReplyCase{"Ipv6", "04" + kIpv6Loopback + "0035" + Hex("a"),
                                "160008efbe" + kIpv6Loopback + "0035" + Hex("a")},
                      ReplyCase{"Ipv4TooShort", "010a00000100", ""},
                      ReplyCase{"Ipv6TooShort", "04" + kIpv6Loopback + "00", ""},
                      // A host-name source cannot be written into the address field.
                      ReplyCase{"HostNameSource", "0309" + Hex("localhost") + "0035" + Hex("x"), ""},
                      ReplyCase{"NothingDecoded", "", ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(GatewayReplyFrameLimits, TheLongestBodyTheLengthFieldHoldsAndNoLonger) {
  std::string decoded = Bytes("010a0000010035");
  // The body is two bytes longer than the decoded reply, so 65533 decoded bytes give 65535, the
  // largest value of a 16-bit length.
  decoded.resize(0xFFFF - 4 + 2);  // a body of exactly 0xFFFF bytes
  // One byte more than the first call needs, so that the buffer is also large enough for the
  // longer reply tried below.
  std::vector<uint8_t> frame(decoded.size() + 5);
  EXPECT_EQ(BuildReplyFrame(Data(decoded), static_cast<int>(decoded.size()), 1, frame.data()), 0xFFFF + 2);
  EXPECT_EQ(frame[0], 0xFF);
  EXPECT_EQ(frame[1], 0xFF);
  decoded.push_back('\0');
  EXPECT_EQ(BuildReplyFrame(Data(decoded), static_cast<int>(decoded.size()), 1, frame.data()), 0);
}

}  // namespace
