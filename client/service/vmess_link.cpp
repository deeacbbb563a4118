/*
 * Turns a share link into a profile: the part after the scheme prefix is Base64-decoded, parsed as
 * a JSON object and copied key by key.
 */
#include "service/vmess_link.h"

#include "common/payload.h"
#include "service/json_util.h"

namespace quorvex {
namespace {

constexpr size_t kSchemePrefixLength = 8;  // "vmess://"

}  // namespace

bool ParseVmessLink(std::string_view link, CVmessProfile& profile) {
  if (link.find('?') != std::string_view::npos) return false;
  // A link of 8 characters or fewer decodes as empty text; on a shorter one substr would throw.
  const std::string_view encoded = link.size() > kSchemePrefixLength ? link.substr(kSchemePrefixLength) : "";
  Json::Value document;
  if (!ParseJsonObject(Base64Decode(encoded), document)) return false;
  // Starts from the struct's defaults: "security" is not read from the link, and an empty "net"
  // keeps "tcp".
  CVmessProfile parsed;
  parsed.v = static_cast<int>(JsonInteger(document, "v"));
  parsed.ps = JsonText(document, "ps");
  parsed.add = JsonText(document, "add");
  parsed.port = static_cast<int>(JsonInteger(document, "port"));
  parsed.id = JsonText(document, "id");
  parsed.aid = static_cast<int>(JsonInteger(document, "aid"));
  const std::string net = JsonText(document, "net");
  if (!net.empty()) parsed.net = net;
  parsed.type = JsonText(document, "type");
  parsed.host = JsonText(document, "host");
  parsed.path = JsonText(document, "path");
  parsed.tls = JsonText(document, "tls");
  profile = std::move(parsed);
  return true;
}

}  // namespace quorvex
