// Records read from response documents, and the VMess share-link parser.

#include <gtest/gtest.h>

#include "common/payload.h"
#include "service/json_util.h"
#include "service/service_records.h"
#include "service/vmess_link.h"

namespace quorvex {
namespace {

// Checks how JSON documents become typed records, how tolerant that conversion is, and how a VMess
// share link becomes a profile. Parse turns literal text into the document a reader expects and
// reports text that is not an object as a test failure. The common rule is that a missing or
// unsuitable member gives an empty or zero value instead of an error, while a document or link
// that cannot be parsed as a whole is refused with false.
Json::Value Parse(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(ParseJsonObject(text, value)) << text;
  return value;
}

TEST(RecordsTest, ServerItemConversions) {
  struct Case {
    const char* json;
    bool recommend;
    bool video;
  } cases[] = {
      {R"({"recommend": true, "video": false})", true, false},
      {R"({"recommend": 1, "video": 0})", true, false},
      {R"({"recommend": 2.5, "video": "yes"})", true, true},
      {R"({"recommend": "", "video": "0"})", false, true},  // a non-empty string is true
      {R"({})", false, false},
      {R"({"recommend": null, "video": [1]})", false, false},
  };
  // Numbers are true when they are not zero, so 2.5 counts. Strings go by length alone, which
  // makes "0" true and "" false. Null, arrays and absent members are false.
  for (const Case& c : cases) {
    const CServerItem item = ReadServerItem(Parse(c.json));
    EXPECT_EQ(item.recommend, c.recommend) << c.json;
    EXPECT_EQ(item.video, c.video) << c.json;
  }
  const CServerItem item = ReadServerItem(Parse(
      R"({"serverid": 17, "servername": "Tokyo", "serverip": "127.0.0.1", "country": "JP", "sort": "3",
          "protocol": "ss", "group": "free"})"));
  EXPECT_EQ(item.serverid, "17");  // jsoncpp's string conversion of a number
  EXPECT_EQ(item.servername, "Tokyo");
  EXPECT_EQ(item.country, "JP");
  EXPECT_EQ(item.sort, "3");
  EXPECT_EQ(item.protocol, "ss");
  EXPECT_EQ(item.group, "free");
}

TEST(RecordsTest, AccountInfoAndMissingMembers) {
  // The servertime is a string and the remainingtime a number, and both have to arrive as
  // integers.
  const CAccountInfo info = ReadAccountInfo(Parse(
      R"({"status": 1, "email": "a@b.c", "group": "vip", "expires": "2099-12-31", "remainingtime": 1000,
          "servertime": "1700000000"})"));
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.email, "a@b.c");
  EXPECT_EQ(info.group, "vip");
  EXPECT_EQ(info.expires, "2099-12-31");
  EXPECT_EQ(info.remainingtime, 1000);
  EXPECT_EQ(info.servertime, 1700000000);
  // Each member has an unsuitable type: text that is no number gives 0, an object read as text
  // gives "", and an array read as a number gives 0.
  const CAccountInfo empty = ReadAccountInfo(Parse(R"({"status": "x", "email": {}, "remainingtime": []})"));
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.email, "");
  EXPECT_EQ(empty.remainingtime, 0);
}

TEST(RecordsTest, NoticeEmptyOrNullHidesIt) {
  EXPECT_TRUE(ReadNotice(Parse(R"({"notice": null})")).Empty());
  EXPECT_TRUE(ReadNotice(Parse(R"({"notice": {}})")).Empty());
  EXPECT_TRUE(ReadNotice(Parse(R"({"notice": "text"})")).Empty());
  EXPECT_TRUE(ReadNotice(Parse(R"({})")).Empty());
  const CNoticeInfo notice =
      ReadNotice(Parse(R"({"notice": {"title": "T", "content": "C", "publictime": "P", "url": "U"}})"));
  EXPECT_EQ(notice.title, "T");
  EXPECT_EQ(notice.content, "C");
  EXPECT_EQ(notice.publictime, "P");
  EXPECT_EQ(notice.url, "U");
}

TEST(RecordsTest, RegionMapAndServerList) {
  // "Broken" is not an object, so two regions remain. Germany gives two servers, France none, and
  // Japan one because the plain string is dropped, which makes three.
  const Json::Value document = Parse(R"({"serverlist": {
      "Europe": {"Germany": [{"serverid": "201"}, {"serverid": "202"}], "France": []},
      "Asia": {"Japan": [{"serverid": "101"}, "not a server"]},
      "Broken": 5}})");
  const RegionMap regions = ReadRegionMap(document);
  ASSERT_EQ(regions.size(), 2u);
  const std::vector<CListedServer> servers = ListServers(regions);
  ASSERT_EQ(servers.size(), 3u);
  // Regions come out sorted by name, not in document order, so Asia precedes Europe and the
  // servers are 101, 201, 202.
  EXPECT_EQ(servers[0].region, "Asia");
  EXPECT_EQ(servers[0].country, "Japan");
  EXPECT_EQ(servers[0].item.serverid, "101");
  EXPECT_EQ(servers[2].item.serverid, "202");
  EXPECT_TRUE(ReadRegionMap(Parse(R"({"serverlist": {}})")).empty());
  // An array in place of the object is read as no regions.
  EXPECT_TRUE(ReadRegionMap(Parse(R"({"serverlist": []})")).empty());
}

TEST(RecordsTest, AdvertsAndConnectParams) {
  // The entry 3 is no object and is left out, so one advert remains.
  const auto adverts = ReadAdverts(Parse(R"({"adimg": [{"img": "https://x/a.png", "url": "https://x/p"}, 3]})"));
  ASSERT_EQ(adverts.size(), 1u);
  EXPECT_EQ(adverts[0].img, "https://x/a.png");
  EXPECT_EQ(adverts[0].url, "https://x/p");
  // The two parameter members are spelled differently: protocol_param has an underscore and
  // obfsparam has none.
  const CConnectParams params = ReadConnectParams(Parse(
      R"({"ip": "127.0.0.1", "port": 8388, "password": "p", "method": "aes-256-cfb", "protocol": "origin",
          "protocol_param": "", "obfs": "plain", "obfsparam": "", "ctype": "ss"})"));
  EXPECT_EQ(params.ip, "127.0.0.1");
  EXPECT_EQ(params.port, 8388);
  EXPECT_EQ(params.method, "aes-256-cfb");
  EXPECT_EQ(params.ctype, "ss");
  EXPECT_EQ(params.vmess, "");
}

TEST(JsonUtilTest, OnlyObjectsParseAndAccessorsNeverThrow) {
  Json::Value value;
  // A number or an array is valid JSON, yet it is refused because the callers look members up by
  // name.
  EXPECT_FALSE(ParseJsonObject("5", value));
  EXPECT_FALSE(ParseJsonObject("[1,2]", value));
  EXPECT_FALSE(ParseJsonObject("{", value));
  EXPECT_FALSE(ParseJsonObject("", value));
  // Nesting this deep makes jsoncpp throw instead of reporting an error, and that too has to come
  // out as false.
  EXPECT_FALSE(ParseJsonObject(std::string(100000, '['), value));
  // Looking up a member by name in an array is an error in jsoncpp, so the accessors have to check
  // the type before they look.
  Json::Value array(Json::arrayValue);
  EXPECT_EQ(JsonText(array, "x"), "");
  EXPECT_EQ(JsonInteger(array, "x"), 0);
  EXPECT_FALSE(JsonFlag(array, "x"));
  EXPECT_TRUE(JsonObjectMember(array, "x").isNull());
}

TEST(JsonUtilTest, StyledFormListsMembersInKeyOrder) {
  Json::Value request(Json::objectValue);
  request["version"] = "2.0.2";
  request["email"] = "a@b.c";
  request["type"] = 1;
  // The members were added as version, email, type and come out sorted by key. The blanks and the
  // final line end count too, since the service tests compare the received text with this form
  // exactly.
  EXPECT_EQ(StyledJson(request), "{\n   \"email\" : \"a@b.c\",\n   \"type\" : 1,\n   \"version\" : \"2.0.2\"\n}\n");
}

// Builds a link from the scheme, which is eight characters long, and the Base64 text of the JSON.
std::string Link(const std::string& json) { return "vmess://" + Base64Encode(json); }

TEST(VmessLinkTest, ParsesMembersWithDefaults) {
  CVmessProfile profile;
  // The number v is given as a string and aid as a number, and both forms are accepted. The
  // members net, type and security are absent, so the checks below show their defaults.
  ASSERT_TRUE(ParseVmessLink(Link(R"({"v": "2", "ps": "Amsterdam", "add": "127.0.0.1", "port": "10086",
      "id": "6f1f2c1e-7b1a-4d43-9f3e-5c0de0a1b2c3", "aid": 4, "host": "h", "path": "/p", "tls": "tls"})"),
                             profile));
  EXPECT_EQ(profile.v, 2);
  EXPECT_EQ(profile.ps, "Amsterdam");
  EXPECT_EQ(profile.add, "127.0.0.1");
  EXPECT_EQ(profile.port, 10086);  // a string of digits gives the number
  EXPECT_EQ(profile.aid, 4);
  EXPECT_EQ(profile.net, "tcp");  // missing net
  EXPECT_EQ(profile.type, "");
  EXPECT_EQ(profile.tls, "tls");
  EXPECT_EQ(profile.security, "auto");
}

TEST(VmessLinkTest, RejectsQueryAndUnparsableJson) {
  CVmessProfile profile;
  // The JSON part is valid by itself, so it is the query after it that gets the link refused.
  EXPECT_FALSE(ParseVmessLink(Link(R"({"v": "2"})") + "?remark=x", profile));
  EXPECT_FALSE(ParseVmessLink("vmess://" + Base64Encode("not json"), profile));
  EXPECT_FALSE(ParseVmessLink("", profile));
  EXPECT_FALSE(ParseVmessLink("vmess://", profile));
  // The scheme prefix is skipped unchecked.
  EXPECT_TRUE(ParseVmessLink("xxxxxxxx" + Base64Encode(R"({"net": "ws", "port": 1})"), profile));
  EXPECT_EQ(profile.net, "ws");
  EXPECT_EQ(profile.port, 1);
}

}  // namespace
}  // namespace quorvex
