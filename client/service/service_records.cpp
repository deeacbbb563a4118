/*
 * Copies parsed service responses into plain records, member by member, through the JsonText,
 * JsonInteger and JsonFlag helpers. The server list takes two steps: ReadRegionMap keeps the
 * regions as raw JSON, and ListServers later flattens them into one list, using ReadServerItem for
 * each server.
 */
#include "service/service_records.h"

#include "service/json_util.h"

namespace quorvex {

CServerItem ReadServerItem(const Json::Value& server) {
  CServerItem item;
  item.serverid = JsonText(server, "serverid");
  item.servername = JsonText(server, "servername");
  item.serverip = JsonText(server, "serverip");
  item.country = JsonText(server, "country");
  item.sort = JsonText(server, "sort");
  item.recommend = JsonFlag(server, "recommend");
  item.video = JsonFlag(server, "video");
  item.protocol = JsonText(server, "protocol");
  item.group = JsonText(server, "group");
  return item;
}

CConnectParams ReadConnectParams(const Json::Value& document) {
  CConnectParams params;
  params.ip = JsonText(document, "ip");
  params.port = static_cast<int>(JsonInteger(document, "port"));
  params.password = JsonText(document, "password");
  params.method = JsonText(document, "method");
  params.protocol = JsonText(document, "protocol");
  params.protocol_param = JsonText(document, "protocol_param");
  params.obfs = JsonText(document, "obfs");
  params.obfsparam = JsonText(document, "obfsparam");
  params.ctype = JsonText(document, "ctype");
  params.vmess = JsonText(document, "vmess");
  return params;
}

CAccountInfo ReadAccountInfo(const Json::Value& document) {
  CAccountInfo info;
  // This is the same member that SendServiceRequest returns as the result code.
  info.status = static_cast<int32_t>(JsonInteger(document, "status"));
  info.email = JsonText(document, "email");
  info.group = JsonText(document, "group");
  info.expires = JsonText(document, "expires");
  info.remainingtime = JsonInteger(document, "remainingtime");
  info.servertime = JsonInteger(document, "servertime");
  return info;
}

CNoticeInfo ReadNotice(const Json::Value& document) {
  const Json::Value& notice = JsonObjectMember(document, "notice");
  CNoticeInfo info;
  // Returning the untouched record makes Empty() true, which is how callers can tell that there is
  // no notice.
  if (notice.isNull()) return info;
  info.title = JsonText(notice, "title");
  info.content = JsonText(notice, "content");
  info.publictime = JsonText(notice, "publictime");
  info.url = JsonText(notice, "url");
  return info;
}

std::vector<CAdvertEntry> ReadAdverts(const Json::Value& document) {
  std::vector<CAdvertEntry> adverts;
  for (const Json::Value& entry : JsonArrayMember(document, "adimg")) {
    if (!entry.isObject()) continue;
    // An object lacking img or url is still added, with an empty text in that place.
    adverts.push_back({JsonText(entry, "img"), JsonText(entry, "url")});
  }
  return adverts;
}

RegionMap ReadRegionMap(const Json::Value& document) {
  RegionMap regions;
  const Json::Value& list = JsonObjectMember(document, "serverlist");
  for (auto it = list.begin(); it != list.end(); ++it) {
    // The JSON value is copied, so the map stays valid after the document is gone.
    if (it->isObject()) regions[it.name()] = *it;
  }
  return regions;
}

std::vector<CListedServer> ListServers(const RegionMap& regions) {
  std::vector<CListedServer> servers;
  // std::map yields the regions sorted by name, and the servers' own sort text plays no part in
  // the order.
  for (const auto& [region, countries] : regions) {
    for (auto country = countries.begin(); country != countries.end(); ++country) {
      // For a region EU holding {"DE": [a, b], "FR": "x"} the list gets a and b under EU and DE,
      // and FR is skipped. The country recorded here is the member name; item.country comes from
      // the server object and may differ.
      if (!country->isArray()) continue;
      for (const Json::Value& server : *country) {
        if (server.isObject()) servers.push_back({region, country.name(), ReadServerItem(server)});
      }
    }
  }
  return servers;
}

}  // namespace quorvex
