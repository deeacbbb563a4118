#pragma once
// The user's side of whole-machine mode for TCP: quorvex-netd redirects every outgoing TCP
// connection of the machine to this listener on 127.0.0.1; it reads where the connection
// was going (SO_ORIGINAL_DST, kept by the kernel's connection tracking) and relays it
// through the engine's local SOCKS 5 service with a CONNECT to that address, or hands it to
// the engine directly where the engine runs in the same process. It runs in
// the user's process, without privileges; the kernel terminates TCP on both sides.

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace netd {

class RedirectListener {
 public:
  // Listens on 127.0.0.1 (port 0: any free port) and relays to the SOCKS service on
  // 127.0.0.1:socksPort. False with *error when the port cannot be had.
  bool Start(uint16_t socksPort, uint16_t port, std::string* error);
  // Before Start: every connection is relayed to `address`:`port` (network order address)
  // instead of where it was going. The helper redirects DNS over TCP to the local network
  // here, for the resolver reached through the tunnel.
  void RelayAllTo(uint32_t address, uint16_t port) {
    fixedAddress_ = address;
    fixedPort_ = port;
  }
  // Before Start: connections are handed to `relay` on the accepting worker's thread
  // instead of being relayed through the SOCKS service, when the engine runs in this same
  // process. It relays `client` to `destination` until the connection ends and leaves the
  // socket open (the listener closes it); a shutdown of the socket by Stop must end it.
  using InProcessRelay = std::function<void(int client, const sockaddr_in& destination)>;
  void RelayInProcess(InProcessRelay relay) { inProcess_ = std::move(relay); }
  uint16_t Port() const { return port_; }
  // Stops accepting and ends every relayed connection; returns once no relay runs, so the
  // listener may be destroyed (or started again) right after.
  void Stop();
  ~RedirectListener() { Stop(); }

 private:
  // A worker waits in accept itself and relays what it accepts: no hand-over between an
  // accepting thread and a relaying one, and no thread made per connection while idle
  // workers remain. Whenever the last idle one accepts, it starts another.
  void Work();
  void StartWorker();
  void Relay(int client);
  // Sockets of running relays, shut down by Stop so that none waits out a time-out.
  void Track(int fd);
  void Untrack(int fd);

  int listen_ = -1;
  uint16_t port_ = 0;
  uint16_t socksPort_ = 0;
  uint32_t fixedAddress_ = 0;  // network order; 0: the original destination
  uint16_t fixedPort_ = 0;
  InProcessRelay inProcess_;
  std::atomic<bool> stop_{false};
  std::mutex relaysLock_;
  std::condition_variable relaysDone_;
  std::set<int> relaySockets_;
  int running_ = 0;  // workers alive
  int idle_ = 0;     // workers waiting in accept
};

}  // namespace netd
