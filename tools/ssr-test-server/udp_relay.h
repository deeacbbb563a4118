#pragma once
// The UDP side of the test server: each datagram from a client is decrypted with its own
// IV, passed through the protocol's UDP operation, and sent to the target of its address
// header from a socket kept per client address; replies travel back with the source's
// address header, framed by the protocol and encrypted with a fresh IV.

#include "server_codec.h"

// Serves `fd` (a bound UDP socket) until the stop flag is set. Closes nothing.
void RunUdpRelay(int fd, const ServerSettings& settings);
