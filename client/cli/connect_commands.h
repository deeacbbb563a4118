#pragma once
// The connection commands of quorvex-cli: connect (until Ctrl-C), ping, check-update,
// disconnect, status and restore-proxy, with the same files and settings as the window client.

namespace quorvex::cli {

int RunConnectCommand(int argc, char** argv);
int RunPingCommand(int argc, char** argv);
int RunCheckUpdateCommand(int argc, char** argv);
int RunStatusCommand(int argc, char** argv);
int RunRestoreProxyCommand(int argc, char** argv);
int RunDisconnectCommand(int argc, char** argv);

}  // namespace quorvex::cli
