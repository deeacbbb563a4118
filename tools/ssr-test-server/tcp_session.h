#pragma once
// One client connection of the test server: undo the obfuscator, decrypt, undo the
// protocol, read the address header, connect to the target and relay both ways (a
// reading thread for client → target and a writing thread for target → client, so that
// neither direction waits for the other). Every failed check ends the connection with a
// line on stderr saying why.

#include <cstdint>
#include <string>

#include "server_codec.h"

struct SessionConfig {
  ServerSettings settings;
  std::string listenHost;
  uint16_t listenPort = 0;
  // For tests of the client's checks: when not 0, the middle byte of the n-th write of
  // relayed data to each client (after protocol, cipher and obfuscator) is flipped.
  unsigned tamperReply = 0;
};

// Serves the connection on the calling thread until it ends; closes `clientFd`.
void RunTcpSession(unsigned id, int clientFd, const SessionConfig& config);
