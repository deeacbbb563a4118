#pragma once
// The user's connection to quorvex-netd. Whole-machine mode lives as long as this
// connection: closing it (also by the process ending, however it ends) gives the network
// back, except a kill switch that was asked for.

#include <mutex>
#include <string>

#include "netd/request.h"

namespace netd {

class NetdClient {
 public:
  // Connects to the helper's socket (SocketPath() when `path` is empty).
  bool Connect(const std::string& path, std::string* error);
  // Sends one request and reads its answer line; false with *error (the helper's text
  // when it refused). Safe to call from more than one thread.
  bool Send(const Request& request, std::string* answer, std::string* error);
  void Close();
  // The descriptor that came with the last answer (the TUN device after "up"), or -1; the
  // caller owns it.
  int TakeReceivedDescriptor() {
    const int fd = received_;
    received_ = -1;
    return fd;
  }
  ~NetdClient() { Close(); }

 private:
  std::mutex lock_;  // one request and its answer at a time
  int fd_ = -1;
  std::string pending_;
  int received_ = -1;
};

}  // namespace netd
