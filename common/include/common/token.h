#pragma once
// The request signature: MD5 (lowercase hex) of the given members concatenated
// without separators, followed by the configured TokenSalt.

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvex {

std::string MakeToken(std::initializer_list<std::string_view> members);
std::string MakeTokenWithSalt(std::initializer_list<std::string_view> members, std::string_view salt);

}  // namespace quorvex
