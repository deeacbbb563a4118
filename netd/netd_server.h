#pragma once
// quorvex-netd's socket: a UNIX stream socket that any local user may connect to (the
// peer's credentials decide what it may do), served by one thread with poll(). It also
// listens for address changes of the machine, so the local networks left out of the mode
// follow a change of network.

#include <string>

#include "request_handler.h"

namespace netd {

class Server {
 public:
  Server(RequestHandler& handler, NetworkControl& control) : handler_(handler), control_(control) {}
  // Creates the socket (its folder too, mode 0755; the socket 0666) replacing a stale one.
  bool Listen(const std::string& path, std::string* error);
  // Serves until `stop` becomes non-zero (set from a signal handler).
  void Run(volatile int* stop);
  ~Server();

 private:
  RequestHandler& handler_;
  NetworkControl& control_;
  std::string path_;
  int listen_ = -1;
};

}  // namespace netd
