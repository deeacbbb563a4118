#pragma once
// MD5 texts (RFC 1321) as 32 lowercase hexadecimal digits.

#include <string>
#include <string_view>

namespace quorvex {

std::string Md5Hex(std::string_view bytes);
// Of a file's content; empty when the file cannot be opened.
std::string Md5FileHex(const std::string& path);

}  // namespace quorvex
