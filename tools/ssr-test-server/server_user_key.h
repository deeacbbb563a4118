#pragma once
// The user table of the test server's auth protocols: the protocol parameter "id:key"
// names one user; without it any user id is accepted with the cipher key as user key.

#include <string>

#include "bytes.h"

struct ServerUser {
  bool fromParameter = false;
  uint32_t id = 0;
  std::string keyText;  // the text after ":"
};

inline ServerUser ParseServerUser(const std::string& parameter) {
  ServerUser user;
  size_t colon = parameter.find(':');
  if (colon == std::string::npos) return user;
  user.fromParameter = true;
  user.id = static_cast<uint32_t>(std::strtol(parameter.substr(0, colon).c_str(), nullptr, 10));
  user.keyText = parameter.substr(colon + 1);
  return user;
}
