/*
 * Turns the arguments of the connect command into a ConnectArguments. Each argument is checked
 * alone first, and conflicts between options are judged after the loop, so their order on the
 * command line does not matter. Results gather in a local copy, and the caller's structure is
 * written only on success.
 */
#include "connect_arguments.h"

#include "control/machine_tunnel.h"

namespace quorvex::cli {
namespace {
constexpr char kTunnelDnsOption[] = "--tunnel-dns=";
}  // namespace

bool ParseConnectArguments(const std::vector<std::string>& args, ConnectArguments* parsed, std::string* error) {
  ConnectArguments read;
  bool mode_named = false;  // --pac or --global
  for (const std::string& arg : args) {
    if (arg == "--pac" || arg == "--global") {
      read.global = arg == "--global";
      // Needed because global is true by default, so its value cannot show whether a mode was
      // asked for. With both options, the last one wins.
      mode_named = true;
    } else if (arg == "--whole-machine") {
      read.whole_machine = true;
    } else if (arg == "--block-when-down") {
      read.block_when_down = true;
    } else if (arg == "--no-lan") {
      read.allow_lan = false;
    } else if (arg.rfind(kTunnelDnsOption, 0) == 0) {
      read.tunnel_dns = arg.substr(sizeof(kTunnelDnsOption) - 1);
      if (!IsTunnelDnsAddress(read.tunnel_dns)) {
        *error = "--tunnel-dns needs a unicast IPv4 address such as " + std::string(kDefaultTunnelDns) + ", not \"" +
                 read.tunnel_dns + "\"";
        return false;
      }
    } else if (!arg.empty() && arg[0] != '-' && read.server_id.empty()) {
      read.server_id = arg;
    } else {
      *error = "unexpected argument \"" + arg + "\"";
      return false;
    }
  }
  // Whole-machine mode leaves the desktop proxy alone, so a desktop mode beside it would be
  // silently ignored; its own options mean nothing without it.
  if (read.whole_machine && mode_named) {
    *error = "--whole-machine leaves the desktop proxy alone; it cannot be combined with --pac or --global";
    return false;
  }
  if (!read.whole_machine && (read.block_when_down || !read.allow_lan || !read.tunnel_dns.empty())) {
    *error = "--block-when-down, --no-lan and --tunnel-dns need --whole-machine";
    return false;
  }
  *parsed = read;
  return true;
}

}  // namespace quorvex::cli
