// quorvex-cli: the client's flows without windows.

#include <cstdio>
#include <cstring>

#include "account_commands.h"
#include "cli_command.h"
#include "connect_commands.h"
#include "quorvex_version.h"
#include "startup_commands.h"

namespace {
// The one list behind both dispatch and help. Entries print in this order, and each usage text
// begins with the command's own name because it is printed straight after the program name. A new
// command needs only an entry here and a function taking the remaining arguments.
const CliCommand kCommands[] = {
    {"tunnel",
     "tunnel --server HOST:PORT --method M --password-file F [--protocol P] [--protocol-param X]\n"
     "       [--obfs O] [--obfs-param Y] [--port N] [--whole-machine]\n"
     "       (--whole-machine: also every program's traffic, by way of quorvex-netd)",
     RunTunnelCommand},
    {"signin", "signin [EMAIL] [--password-file F]    (no EMAIL: the saved account)", RunSignInCommand},
    {"signup", "signup EMAIL [--password-file F]", RunSignUpCommand},
    {"send-code", "send-code [EMAIL]", RunSendCodeCommand},
    {"reset-password", "reset-password [EMAIL] --code C [--password-file F]", RunResetPasswordCommand},
    {"signout", "signout", RunSignOutCommand},
    {"servers", "servers [EMAIL] [--password-file F]   (signs in, prints the server tree)", RunServersCommand},
    {"config", "config                                (the remote configuration in use)", RunConfigCommand},
    {"connect",
     "connect [SERVERID|vip|free] [--pac|--global | --whole-machine [--block-when-down] [--no-lan]\n"
     "        [--tunnel-dns=A.B.C.D]]\n"
     "       (signs in with the saved account, switches the tunnel and the desktop proxy on until Ctrl-C;\n"
     "        --whole-machine: every program's traffic through the tunnel via quorvex-netd, desktop proxy\n"
     "        left alone; --block-when-down: nothing leaves outside the tunnel until you disconnect;\n"
     "        --no-lan: the local network through the tunnel too; --tunnel-dns: the resolver, reached\n"
     "        through the tunnel, that DNS to the local network goes to, default 1.1.1.1 or TunnelDns)",
     quorvex::cli::RunConnectCommand},
    {"disconnect", "disconnect                            (switches off the tunnel of the client that holds it)",
     quorvex::cli::RunDisconnectCommand},
    {"ping", "ping [EMAIL] [--password-file F]      (latency of every server, sorted)", quorvex::cli::RunPingCommand},
    {"check-update", "check-update                          (files that differ from the current release)",
     quorvex::cli::RunCheckUpdateCommand},
    {"status", "status                                (saved account, connection, desktop proxy, start-up settings)",
     quorvex::cli::RunStatusCommand},
    {"autostart", "autostart [on|off]                    (start the window client in the tray at login)",
     quorvex::cli::RunAutostartCommand},
    {"connect-at-start", "connect-at-start [on|off]             (the window client connects the last server when it starts)",
     quorvex::cli::RunConnectAtStartCommand},
    {"restore-proxy", "restore-proxy                         (puts back the desktop proxy settings and the network of a killed client)",
     quorvex::cli::RunRestoreProxyCommand},
};

// Usage goes to stderr, which keeps stdout free for the output that scripts read.
void PrintUsage() {
  std::fprintf(stderr,
               "usage: quorvex-cli COMMAND [options]\n"
               "       quorvex-cli --version\n"
               "Output is always English, for scripts that read it (the window client shows the user's language).\n"
               "\ncommands:\n");
  for (const CliCommand& command : kCommands) std::fprintf(stderr, "  %s\n", command.usage);
}
}  // namespace

// Handles the program's own options first, then hands over to the first table entry whose name
// matches exactly. The exit code is the command's own, 0 for help and version, or 2 when no known
// command was given.
int main(int argc, char** argv) {
  // The count is tested first because argv[1] is a null pointer when there are no arguments, and
  // strcmp must not be given one.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintUsage();
    // Asking for help succeeds; a bare call prints the same text but returns 2, so a script
    // notices the missing command.
    return argc < 2 ? 2 : 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("quorvex-cli %s\n", QUORVEX_VERSION);
    return 0;
  }
  for (const CliCommand& command : kCommands) {
    if (std::strcmp(argv[1], command.name) != 0) continue;
    // Help is recognised here only directly after the command name. In "connect vip --help" the
    // option is passed on to the command like any other argument.
    if (argc > 2 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0)) {
      std::printf("usage: quorvex-cli %s\n", command.usage);
      return 0;
    }
    // The command sees only what follows its name: for "quorvex-cli ping NAME" argc is 3, so it
    // gets argc 1 with NAME as argv[0]. Unlike in main, argv[0] is therefore a real argument and
    // not the program.
    return command.run(argc - 2, argv + 2);
  }
  std::fprintf(stderr, "quorvex-cli: unknown command \"%s\"\n", argv[1]);
  PrintUsage();
  return 2;
}
