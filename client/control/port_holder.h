#pragma once
// Who listens on a local TCP port: the VMess core's SOCKS port is fixed (127.0.0.1:10808), and
// other proxy clients use the same port by default. A connect must never hand the user's
// traffic to a listener that is not the core this client started.

#include <sys/types.h>

#include <string>

namespace quorvex {

struct PortHolder {
  bool listening = false;  // something listens on the port (any local address)
  pid_t pid = 0;           // the process holding the socket, 0 when it cannot be seen
  std::string program;     // its executable's name, "" when unknown
};

// Looks the port up in /proc/net/tcp and /proc/net/tcp6, then the socket's owner among the
// processes this user may look at.
PortHolder FindListener(int port);

// "PROGRAM (pid N)" or "another program" for a message to the user.
std::string DescribeHolder(const PortHolder& holder);

// True when `pid` is `ancestor` or one of its children (the launcher runs v2ray as its child).
bool IsProcessOrChildOf(pid_t pid, pid_t ancestor);

}  // namespace quorvex
