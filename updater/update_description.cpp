/*
 * Decrypts and parses the sealed text, checks the base URL, then turns the remaining members into
 * file entries. A failure in the first three steps returns a description that is still invalid,
 * while a bad hash marks only its own entry.
 */
#include "update_description.h"

#include <json/value.h>

#include <algorithm>

#include "common/debug_output.h"
#include "common/payload.h"
#include "service/json_util.h"
#include "update_names.h"

namespace quorvex::update {

UpdateDescription ReadUpdateDescription(std::string_view sealed) {
  UpdateDescription description;
  Json::Value root;
  if (!ParseJsonObject(DecryptPayload(sealed), root)) {
    DebugOutput("update.json: not a sealed JSON object\n");
    return description;
  }
  const Json::Value& base = root["downURL"];
  if (!base.isString() || !IsHttpUrl(base.asString())) {
    DebugOutput("update.json: downURL is not an http(s) URL\n");
    return description;
  }
  description.base = base.asString();
  std::vector<std::string> names = root.getMemberNames();
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name == "downURL") continue;
    const Json::Value& md5 = root[name];
    // An entry without a string hash is kept as invalid, so the caller still sees that the file
    // was named.
    UpdateEntry entry{name, md5.isString() ? md5.asString() : std::string(), md5.isString()};
    if (!entry.valid) DebugOutput("update.json: the hash of \"" + name + "\" is not a string\n");
    description.files.push_back(std::move(entry));
  }
  description.valid = true;
  return description;
}

}  // namespace quorvex::update
