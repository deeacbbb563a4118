/*
 * Reads values out of parsed JSON without trusting their types, and writes JSON back as text. Each
 * reader looks its key up through one function that yields null for a missing key or a parent that
 * is no object, then tests the type before converting. Nested lookups give a shared null value
 * when the type is wrong, so calls can be chained without checks in between.
 */
#include "service/json_util.h"

#include <json/reader.h>
#include <json/writer.h>

#include <charconv>
#include <memory>

namespace quorvex {
namespace {

// Static, because the member functions return a reference to it that must outlive the call.
const Json::Value& NullValue() {
  static const Json::Value kNull;
  return kNull;
}

// The isObject test must come first: jsoncpp's find throws on arrays, strings and numbers.
const Json::Value* Member(const Json::Value& object, const char* key) {
  if (!object.isObject()) return nullptr;
  return object.find(key, key + std::char_traits<char>::length(key));
}

// The whole text must be one number in range: "-12" passes, while "12a", " 12" and "+12" fail.
bool DigitsToInteger(const std::string& text, int64_t& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, out);
  return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

bool ParseJsonObject(std::string_view text, Json::Value& out) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  Json::Value value;
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return false;
  } catch (const std::exception&) {
    return false;  // jsoncpp throws on nesting beyond its stack limit
  }
  // Arrays and bare values can parse as well, so they are refused here; `out` is left untouched on
  // every failure.
  if (!value.isObject()) return false;
  out = std::move(value);
  return true;
}

std::string JsonText(const Json::Value& object, const char* key) {
  const Json::Value* value = Member(object, key);
  if (value == nullptr) return {};
  if (value->isString()) return value->asString();
  if (value->isBool()) return value->asBool() ? "true" : "false";
  // jsoncpp also counts a whole-valued double as an integer, so 5.0 prints as "5"; only doubles
  // such as 2.5 reach the isDouble branch.
  if (value->isInt64()) return std::to_string(value->asInt64());
  if (value->isUInt64()) return std::to_string(value->asUInt64());
  if (value->isDouble()) return value->asString();
  return {};
}

int64_t JsonInteger(const Json::Value& object, const char* key) {
  const Json::Value* value = Member(object, key);
  if (value == nullptr) return 0;
  if (value->isInt64()) return value->asInt64();
  if (value->isUInt64()) return static_cast<int64_t>(value->asUInt64());
  if (value->isDouble()) {
    const double d = value->asDouble();
    // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2. The bounds lie just inside
    // the 64-bit range, since converting a double outside it is undefined.
    return d > -9.2e18 && d < 9.2e18 ? static_cast<int64_t>(d) : 0;
  }
  if (value->isBool()) return value->asBool() ? 1 : 0;
  int64_t parsed = 0;
  if (value->isString() && DigitsToInteger(value->asString(), parsed)) return parsed;
  return 0;
}

bool JsonFlag(const Json::Value& object, const char* key) {
  const Json::Value* value = Member(object, key);
  if (value == nullptr) return false;
  if (value->isBool()) return value->asBool();
  if (value->isNumeric()) return value->asDouble() != 0.0;
  // Only emptiness counts, so the strings "0" and "false" are true.
  if (value->isString()) return !value->asString().empty();
  return false;
}

// The result refers into `object`, which must stay alive and unchanged while it is used.
const Json::Value& JsonObjectMember(const Json::Value& object, const char* key) {
  const Json::Value* value = Member(object, key);
  return value != nullptr && value->isObject() ? *value : NullValue();
}

const Json::Value& JsonArrayMember(const Json::Value& object, const char* key) {
  const Json::Value* value = Member(object, key);
  return value != nullptr && value->isArray() ? *value : NullValue();
}

// StyledWriter and FastWriter are deprecated in jsoncpp 1.9 but are the exact forms the
// service and the VMess core expect.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::string StyledJson(const Json::Value& value) {
  Json::StyledWriter writer;
  return writer.write(value);
}

std::string CompactJson(const Json::Value& value) {
  // FastWriter ends the text with a line break: {"a":1} comes back as 8 bytes, not 7.
  Json::FastWriter writer;
  return writer.write(value);
}
#pragma GCC diagnostic pop

}  // namespace quorvex
