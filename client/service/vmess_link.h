#pragma once
// The VMess share link of a connection answer, read into the profile from which the VMess core
// configuration is written.

#include <string>
#include <string_view>

namespace quorvex {

struct CVmessProfile {
  int v = 0;
  std::string ps;
  std::string add;
  int port = 0;
  std::string id;
  int aid = 0;
  std::string net = "tcp";
  std::string type;
  std::string host;
  std::string path;
  std::string tls;
  std::string security = "auto";  // the user security is always "auto"
};

// False for a link holding "?" or whose decoded JSON does not parse (as an object). The first
// 8 characters (the scheme prefix "vmess://") are skipped unchecked.
bool ParseVmessLink(std::string_view link, CVmessProfile& profile);

}  // namespace quorvex
