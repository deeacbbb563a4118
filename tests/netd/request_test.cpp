// The helper's request reader: every field checked, bad requests refused with a clear
// reason that never echoes the request.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "netd/request.h"

namespace {

// Checks how request lines are read, written back and cut out of a byte stream. The table of bad
// requests feeds one parameterised test, which expects ParseRequest to fail with a given piece of
// error text. The tests of good requests parse a line, check the fields, then format and parse
// again to see that the text stays the same. The last test feeds LineReader in pieces and expects
// whole lines, or a refusal once the stream is too long or holds a zero byte.
struct BadRequest {
  // Becomes part of the test's name, so GoogleTest needs it to be unique and made of letters and
  // digits, without spaces or dashes.
  const char* name;
  std::string line;
  const char* reason;  // a part of the error text
};

class RefusedRequest : public testing::TestWithParam<BadRequest> {};

TEST_P(RefusedRequest, IsRefusedWithItsReason) {
  netd::Request request;
  std::string error;
  EXPECT_FALSE(netd::ParseRequest(GetParam().line, &request, &error));
  // Searches for a part of the text, so a row may give just the start of a reason, such as "port
  // must be".
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  // The row NewlineInName has a newline inside its field, so an error that repeated the field
  // would fail here.
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

// Valid by itself, so a row that appends one field to it is refused because of that field.
const std::string kGood = "up port=4000 server=203.0.113.7:8388";

INSTANTIATE_TEST_SUITE_P(
    Fields, RefusedRequest,
    testing::Values(
        BadRequest{"PortZero", "up port=0 server=203.0.113.7:8388", "port must be a number from 1 to 65535"},
        BadRequest{"PortTooHigh", "up port=65536 server=203.0.113.7:8388", "port must be"},
        BadRequest{"PortLeadingZero", "up port=0080 server=203.0.113.7:8388", "port must be"},
        BadRequest{"PortSigned", "up port=-1 server=203.0.113.7:8388", "port must be"},
        BadRequest{"ServerPortZero", "up port=4000 server=203.0.113.7:0", "server must be"},
        BadRequest{"ServerName", "up port=4000 server=example.com:8388", "server must be"},
        BadRequest{"ServerAny", "up port=4000 server=0.0.0.0:8388", "server must be"},
        BadRequest{"ServerMulticast", "up port=4000 server=224.0.0.1:8388", "server must be"},
        BadRequest{"ServerLeadingZero", "up port=4000 server=010.0.0.1:8388", "server must be"},
        BadRequest{"NewlineInName", kGood + " tun=qv\n0", "character that is not allowed"},
        BadRequest{"InterfaceName100", kGood + " tun=" + std::string(100, 'a'), "tun must be an interface name"},
        BadRequest{"InterfaceName16", kGood + " tun=" + std::string(16, 'a'), "tun must be an interface name"},
        BadRequest{"InterfaceNameSlash", kGood + " tun=../x", "character that is not allowed"},
        BadRequest{"InterfaceNameDots", kGood + " tun=..", "tun must be an interface name"},
        BadRequest{"ShellText", kGood + " tun=a;reboot", "character that is not allowed"},
        BadRequest{"RuleText", kGood + " tun=a}", "character that is not allowed"},
        BadRequest{"Quote", kGood + " tun=a\"", "character that is not allowed"},
        BadRequest{"DnsAny", kGood + " dns=0.0.0.0", "dns must be a unicast IPv4 address"},
        BadRequest{"DnsMulticast", kGood + " dns=224.0.0.251", "dns must be"},
        BadRequest{"DnsBroadcast", kGood + " dns=255.255.255.255", "dns must be"},
        BadRequest{"DnsName", kGood + " dns=resolver.example", "dns must be"},
        BadRequest{"DnsWithPort", kGood + " dns=9.9.9.9:53", "dns must be"},
        BadRequest{"DnsTwice", kGood + " dns=9.9.9.9 dns=1.1.1.1", "given twice"},
        BadRequest{"BlockWithDns", "block dns=9.9.9.9", "unknown field"},
        BadRequest{"DnsPortZero", kGood + " dns=9.9.9.9 dnsport=0", "dnsport must be a number from 1 to 65535"},
        BadRequest{"DnsPortWithoutDns", kGood + " dnsport=4001", "dnsport needs dns"},
        BadRequest{"FlagNotBinary", kGood + " block=yes", "block must be 0 or 1"},
        BadRequest{"FieldTwice", kGood + " lan=1 lan=0", "given twice"},
        BadRequest{"UnknownField", kGood + " path=x", "unknown field"},
        BadRequest{"FieldOfOtherVerb", "down port=4000", "unknown field"},
        BadRequest{"MissingServer", "up port=4000", "up needs port and server"},
        BadRequest{"BypassWithoutAddress", "bypass", "bypass needs addr"},
        BadRequest{"BlockAllowName", "block allow=service.example:443", "allow must be"},
        BadRequest{"BlockAllowPortZero", "block allow=198.51.100.4:0", "allow must be"},
        BadRequest{"BlockAllowBroadcast", "block allow=255.255.255.255:443", "allow must be"},
        BadRequest{"BlockTooManyAllowed",
                   "block allow=198.51.100.1:443 allow=198.51.100.2:443 allow=198.51.100.3:443 "
                   "allow=198.51.100.4:443 allow=198.51.100.5:443",
                   "too many allow fields"},
        BadRequest{"BlockWithPort", "block port=4000", "unknown field"},
        BadRequest{"BlockWithTun", "block tun=quorvex0", "unknown field"},
        BadRequest{"UpWithAllow", kGood + " allow=198.51.100.4:443", "unknown field"},
        BadRequest{"DoubleSpace", "up  port=4000 server=203.0.113.7:8388", "key=value"},
        BadRequest{"UnknownVerb", "exec", "unknown request"},
        BadRequest{"Empty", "", "unknown request"},
        BadRequest{"TooLong", kGood + " " + std::string(300, 'x'), "too long"}),
    [](const testing::TestParamInfo<BadRequest>& row) { return row.param.name; });

TEST(Request, UpWithEveryFieldReadsBackFromItsFormattedLine) {
  netd::Request request;
  std::string error;
  // The optional fields differ from their defaults here, so a field that was read but not stored
  // would show up in the checks below.
  ASSERT_TRUE(netd::ParseRequest("up port=4000 server=203.0.113.7:8388 lan=0 block=1 tun=qv-test.1 dns=9.9.9.9 dnsport=4001",
                                  &request, &error))
      << error;
  EXPECT_EQ(request.verb, netd::Verb::Up);
  EXPECT_EQ(request.redirectPort, 4000);
  EXPECT_EQ(netd::AddressText(request.serverAddress), "203.0.113.7");
  EXPECT_EQ(request.serverPort, 8388);
  EXPECT_FALSE(request.allowLan);
  EXPECT_TRUE(request.blockWhenDown);
  EXPECT_EQ(request.tunName, "qv-test.1");
  EXPECT_EQ(netd::AddressText(request.dnsAddress), "9.9.9.9");
  EXPECT_EQ(request.dnsRedirectPort, 4001);

  netd::Request again;
  ASSERT_TRUE(netd::ParseRequest(netd::FormatRequest(request), &again, &error)) << error;
  // Requests are compared through their formatted text, which also shows that formatting a parsed
  // line gives that same line again.
  EXPECT_EQ(netd::FormatRequest(again), netd::FormatRequest(request));
}

TEST(Request, UpDefaultsLeaveTheLocalNetworkOutAndNoBlock) {
  netd::Request request;
  std::string error;
  ASSERT_TRUE(netd::ParseRequest(kGood, &request, &error)) << error;
  EXPECT_TRUE(request.allowLan);
  EXPECT_FALSE(request.blockWhenDown);
  EXPECT_EQ(request.tunName, netd::kDefaultTunName);
  // Zero can stand for "no resolver" because the reader refuses dns=0.0.0.0. For the same reason
  // the formatter has to leave the field out: a written zero address could not be read back.
  EXPECT_EQ(request.dnsAddress, 0u);
  EXPECT_EQ(netd::FormatRequest(request).find("dns="), std::string::npos);
}

TEST(Request, BlockWithEveryFieldReadsBackFromItsFormattedLine) {
  netd::Request request;
  std::string error;
  ASSERT_TRUE(netd::ParseRequest(
      "block lan=0 server=203.0.113.7:8388 allow=198.51.100.4:443 allow=198.51.100.5:8443", &request, &error))
      << error;
  EXPECT_EQ(request.verb, netd::Verb::Block);
  EXPECT_FALSE(request.allowLan);
  EXPECT_EQ(netd::AddressText(request.serverAddress), "203.0.113.7");
  EXPECT_EQ(request.serverPort, 8388);
  // Must stop the test on failure, since allowed[1] is read next and would be out of range in a
  // shorter list.
  ASSERT_EQ(request.allowed.size(), 2u);
  EXPECT_EQ(netd::AddressText(request.allowed[1].address), "198.51.100.5");
  EXPECT_EQ(request.allowed[1].port, 8443);

  // Before the service has answered, the server is not known yet.
  for (const char* line : {"block", "block lan=1", "block allow=198.51.100.4:443 allow=198.51.100.4:443 "
                                                    "allow=198.51.100.4:443 allow=198.51.100.4:443 lan=1 "
                                                    "server=203.0.113.7:8388"}) {
    // The same request object is filled on each pass, so values left from the previous line would
    // show up in its formatted text.
    ASSERT_TRUE(netd::ParseRequest(line, &request, &error)) << line << ": " << error;
    netd::Request again;
    ASSERT_TRUE(netd::ParseRequest(netd::FormatRequest(request), &again, &error)) << error;
    EXPECT_EQ(netd::FormatRequest(again), netd::FormatRequest(request));
    // Four allow fields, lan and a server make the longest line here. Staying strictly below the
    // limit leaves at least one byte for the newline that ends it.
    EXPECT_LT(netd::FormatRequest(request).size(), netd::kMaxRequestBytes);
  }
  ASSERT_TRUE(netd::ParseRequest("block", &request, &error));
  EXPECT_EQ(request.serverAddress, 0u);
  // The object still held four allowed addresses and a server from the loop's last line, so this
  // also proves that ParseRequest clears old values first.
  EXPECT_TRUE(request.allowed.empty());
  EXPECT_TRUE(request.allowLan);
}

TEST(LineReader, SplitsLinesAcrossReadsAndRefusesAnOverlongOrBinaryStream) {
  netd::LineReader reader;
  reader.Feed("sta", 3);
  std::string line;
  // No newline has arrived yet, so there is no line; "sta" is kept and joined with the "tus" of
  // the next read.
  EXPECT_FALSE(reader.Next(&line));
  reader.Feed("tus\ndown\nre", 11);
  ASSERT_TRUE(reader.Next(&line));
  EXPECT_EQ(line, "status");
  ASSERT_TRUE(reader.Next(&line));
  EXPECT_EQ(line, "down");
  // The trailing "re" has no newline and stays pending; an unfinished line is not an overflow.
  EXPECT_FALSE(reader.Next(&line));
  EXPECT_FALSE(reader.Overflowed());

  // One byte over the limit with no newline, so the reader has to give up instead of buffering
  // without end.
  const std::string endless(netd::kMaxRequestBytes + 1, 'a');
  netd::LineReader overlong;
  overlong.Feed(endless.data(), endless.size());
  EXPECT_TRUE(overlong.Overflowed());
  EXPECT_FALSE(overlong.Next(&line));

  netd::LineReader binary;
  // The length is passed by hand because the text holds a zero byte: u, p, zero, x and newline
  // make 5, where strlen would stop at 2.
  binary.Feed("up\0x\n", 5);
  EXPECT_TRUE(binary.Overflowed());
  // The newline did arrive, but a refused stream yields no line, not even the part before the zero
  // byte.
  EXPECT_FALSE(binary.Next(&line));
}

}  // namespace
