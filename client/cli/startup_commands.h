#pragma once
// The start-up settings of the window client from quorvex-cli: start at login (the XDG
// autostart entry) and connect at start, each kept in "local.cfg" as the window keeps them.
//   autostart [on|off]          connect-at-start [on|off]
// Without on/off a command prints the setting.

#include <string>

namespace quorvex::cli {

int RunAutostartCommand(int argc, char** argv);
int RunConnectAtStartCommand(int argc, char** argv);
// The two settings as `status` lists them, for the user's files in `config_dir`.
void PrintStartupSettings(const std::string& config_dir);

}  // namespace quorvex::cli
