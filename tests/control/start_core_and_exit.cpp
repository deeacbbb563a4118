// A client run that starts the VMess core and ends without stopping it, as a killed client
// would; the core is recorded in the program folder given as the argument.

#include "control/vmess_core.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  quorvex::CVmessProfile profile;
  profile.add = "127.0.0.1";
  profile.port = std::stoi(argv[2]);
  profile.id = "27848739-7e62-4138-9fd3-098a63964b6b";
  const std::string program_dir = argv[1];
  return quorvex::WriteCoreConfig(program_dir, profile) && quorvex::StartCore(program_dir).outcome == quorvex::CoreStartResult::kStarted
             ? 0
             : 1;
}
