#pragma once
// Records of the subscription service and the result record of the client's
// workers. Readers take a parsed response document and never throw: absent or mistyped
// members give empty texts, zeros and false.

#include <json/value.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "quorvex_version.h"

namespace quorvex {

// The version field of every request: the release of this build.
inline constexpr char kClientVersion[] = QUORVEX_VERSION;

// Allocated by a worker, owned by whoever handles it.
struct TaskResult {
  int32_t code = -1;
  std::string message;  // the decrypted response document, or a message text (UTF-8)
};

struct CServerItem {
  std::string serverid;
  std::string servername;
  std::string serverip;
  std::string country;
  std::string sort;
  bool recommend = false;
  bool video = false;
  std::string protocol;
  std::string group;
};

struct CConnectParams {
  std::string ip;
  int port = 0;
  std::string password;
  std::string method;
  std::string protocol;
  std::string protocol_param;
  std::string obfs;
  std::string obfsparam;
  std::string ctype;  // "ss": the engine; "vmess": the VMess core; else nothing starts
  std::string vmess;  // share link, used when ctype is "vmess"
};

struct CAccountInfo {
  int32_t status = 0;
  std::string email;
  std::string group;  // "free" marks a free account
  std::string expires;
  int64_t remainingtime = 0;
  int64_t servertime = 0;
};

struct CNoticeInfo {
  std::string title;
  std::string content;
  std::string publictime;
  std::string url;
  bool Empty() const { return title.empty() && content.empty() && publictime.empty() && url.empty(); }
};

struct CAdvertEntry {
  std::string img;  // image URL
  std::string url;  // link
};

// The region map: region name -> (country name -> array of server objects).
using RegionMap = std::map<std::string, Json::Value>;

CServerItem ReadServerItem(const Json::Value& server);
CConnectParams ReadConnectParams(const Json::Value& document);
CAccountInfo ReadAccountInfo(const Json::Value& document);
// Empty when `notice` is absent, null, empty or not an object.
CNoticeInfo ReadNotice(const Json::Value& document);
std::vector<CAdvertEntry> ReadAdverts(const Json::Value& document);
// Every first-level member of `serverlist` that is an object.
RegionMap ReadRegionMap(const Json::Value& document);

// One server of the region map with where it sits.
struct CListedServer {
  std::string region;
  std::string country;
  CServerItem item;
};
// All servers of the map in region, country, array order.
std::vector<CListedServer> ListServers(const RegionMap& regions);

}  // namespace quorvex
