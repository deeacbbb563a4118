#pragma once
// A SOCKS 5 CONNECT through the engine's local service on 127.0.0.1, and the blocking
// send and receive it needs; shared by the TCP listener and the UDP gateway connection.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

namespace netd {

bool SendAll(int fd, const void* data, size_t length);
// Exactly `length` bytes within `timeoutMs`; false on close, error or time-out. Without
// `waitFirst` it receives before it waits, for bytes that are likely there already.
bool ReceiveExactly(int fd, void* data, size_t length, int timeoutMs, bool waitFirst = true);
// A TCP connection to 127.0.0.1:port, or -1.
int ConnectLoopback(uint16_t port);
// Greeting without authentication and CONNECT to `destination`; true once the service
// reports the connection made.
bool SocksConnect(int fd, const sockaddr_in& destination);

}  // namespace netd
