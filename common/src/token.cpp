/*
 * Hashes the members, joined in the given order with no separator, and then the salt, into an MD5
 * hex token.
 */
#include "common/token.h"

#include "common/md5.h"
#include "common/settings.h"

namespace quorvex {

std::string MakeTokenWithSalt(std::initializer_list<std::string_view> members, std::string_view salt) {
  std::string joined;
  for (std::string_view member : members) joined.append(member);
  joined.append(salt);
  return Md5Hex(joined);
}

std::string MakeToken(std::initializer_list<std::string_view> members) {
  return MakeTokenWithSalt(members, TokenSalt());
}

}  // namespace quorvex
