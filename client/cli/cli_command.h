#pragma once
// One sub-command of quorvex-cli. `run` gets the arguments after the command name and
// returns the process exit status (0 success).

struct CliCommand {
  const char* name;
  const char* usage;
  int (*run)(int argc, char** argv);
};

int RunTunnelCommand(int argc, char** argv);
