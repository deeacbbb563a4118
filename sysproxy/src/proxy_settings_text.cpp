// The saved desktop proxy settings as a small JSON record, readable by a person who wants to
// put their settings back by hand. Parse accepts only a complete record with the right types.

#include <json/json.h>

#include <array>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

#include "sysproxy/desktop_proxy.h"

namespace quorvex {
namespace {

// Turns desktop proxy settings into indented JSON and back. Writer and reader walk the same
// endpoint table, so they agree on its names. Reading is all or nothing: values gather in a local
// record that replaces the caller's only after the last check.
constexpr int kMaxPort = 65535;

// Pointers to members let one loop serve both the settings being written and those being filled. A
// name added here becomes required by the parser, so records saved without it would be refused.
std::array<std::pair<const char*, ProxyEndpoint DesktopProxySettings::*>, 4> EndpointMembers() {
  return {{{"http", &DesktopProxySettings::http},
           {"https", &DesktopProxySettings::https},
           {"ftp", &DesktopProxySettings::ftp},
           {"socks", &DesktopProxySettings::socks}}};
}

bool IsKnownMode(const std::string& mode) { return mode == "none" || mode == "manual" || mode == "auto"; }

bool ParseEndpoint(const Json::Value& value, ProxyEndpoint& endpoint) {
  // The object check comes first because jsoncpp does not allow a string or number to be indexed
  // by name. A missing host or port reads as null and fails its type check.
  if (!value.isObject() || !value["host"].isString() || !value["port"].isInt()) return false;
  int port = value["port"].asInt();
  if (port < 0 || port > kMaxPort) return false;
  endpoint.host = value["host"].asString();
  endpoint.port = port;
  return true;
}

// Fills a map aside, so a value that is not a string leaves settings.kio untouched. An empty
// object still sets kio, to an empty map.
bool ParseKio(const Json::Value& value, DesktopProxySettings& settings) {
  if (!value.isObject()) return false;
  std::map<std::string, std::string> kio;
  for (const std::string& key : value.getMemberNames()) {
    if (!value[key].isString()) return false;
    kio[key] = value[key].asString();
  }
  settings.kio = std::move(kio);
  return true;
}

}  // namespace

std::string SerializeProxySettings(const DesktopProxySettings& settings) {
  Json::Value root(Json::objectValue);
  root["mode"] = settings.mode;
  root["autoconfig_url"] = settings.autoconfig_url;
  Json::Value hosts(Json::arrayValue);
  for (const std::string& host : settings.ignore_hosts) hosts.append(host);
  root["ignore_hosts"] = hosts;
  for (const auto& [name, member] : EndpointMembers()) {
    Json::Value endpoint(Json::objectValue);
    endpoint["host"] = (settings.*member).host;
    endpoint["port"] = (settings.*member).port;
    root[name] = endpoint;
  }
  // Only with Plasma's copy: records without it are the ones older versions read and write.
  if (settings.kio) {
    Json::Value kio(Json::objectValue);
    for (const auto& [key, value] : *settings.kio) kio[key] = value;
    root["kio"] = kio;
  }
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, root) + "\n";
}

bool ParseProxySettings(const std::string& text, DesktopProxySettings& settings) {
  Json::CharReaderBuilder builder;
  // This overwrites builder settings, so choices of our own have to follow it.
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  builder["failIfExtra"] = true;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) return false;

  DesktopProxySettings parsed;
  if (!root["mode"].isString() || !IsKnownMode(root["mode"].asString())) return false;
  parsed.mode = root["mode"].asString();
  if (!root["autoconfig_url"].isString()) return false;
  parsed.autoconfig_url = root["autoconfig_url"].asString();
  const Json::Value& hosts = root["ignore_hosts"];
  if (!hosts.isArray()) return false;
  for (const Json::Value& host : hosts) {
    if (!host.isString()) return false;
    parsed.ignore_hosts.push_back(host.asString());
  }
  for (const auto& [name, member] : EndpointMembers())
    if (!ParseEndpoint(root[name], parsed.*member)) return false;
  // Ask isMember first: root["kio"] on this non-const value would add a null member, which
  // ParseKio refuses, and records without kio would fail.
  if (root.isMember("kio") && !ParseKio(root["kio"], parsed)) return false;
  settings = std::move(parsed);
  return true;
}

}  // namespace quorvex
