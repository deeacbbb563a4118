#pragma once
// jsoncpp helpers that never throw: service documents are outside bytes, and jsoncpp's
// accessors throw on a type mismatch (asInt on an object, operator[] on an array...).

#include <json/value.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex {

// Parses `text` as one JSON value; true only for an object.
bool ParseJsonObject(std::string_view text, Json::Value& out);
// jsoncpp's string conversion of a member: strings as they are, numbers and booleans printed,
// absent, null, arrays and objects as "".
std::string JsonText(const Json::Value& object, const char* key);
// Integers; a string of decimal digits also counts. Anything else gives 0.
int64_t JsonInteger(const Json::Value& object, const char* key);
// The service's rule: any non-zero number or non-empty string is true.
bool JsonFlag(const Json::Value& object, const char* key);
// The member when it is an object / array, else a null value.
const Json::Value& JsonObjectMember(const Json::Value& object, const char* key);
const Json::Value& JsonArrayMember(const Json::Value& object, const char* key);
// jsoncpp's StyledWriter form: three-space indentation, members in ascending key order.
std::string StyledJson(const Json::Value& value);
// jsoncpp's FastWriter form (one line).
std::string CompactJson(const Json::Value& value);

}  // namespace quorvex
