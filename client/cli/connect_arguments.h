#pragma once
// The options of quorvex-cli connect:
//   connect [SERVERID|vip|free] [--pac|--global]
//           [--whole-machine [--block-when-down] [--no-lan] [--tunnel-dns=A.B.C.D]]

#include <string>
#include <vector>

namespace quorvex::cli {

struct ConnectArguments {
  std::string server_id;  // empty: the account's default
  bool global = true;
  bool whole_machine = false;
  bool block_when_down = false;
  bool allow_lan = true;
  std::string tunnel_dns;  // empty: the TunnelDns setting of local.cfg, else the mode's default
};

// False with *error (the text for the user) on an unknown or misplaced option.
bool ParseConnectArguments(const std::vector<std::string>& args, ConnectArguments* parsed, std::string* error);

}  // namespace quorvex::cli
