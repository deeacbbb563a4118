#pragma once
// Whole-machine mode for one connection: every program's traffic goes through the engine's
// SOCKS service instead of only what follows the desktop proxy. The root helper
// quorvex-netd redirects the machine's TCP to a listener of ours and routes its UDP into a
// TUN device it hands over; the listener and the UDP forwarder relay both to the engine.
// The mode lives as long as our connection to the helper: if this process dies, the helper
// gives the network back (a kill switch, if asked for, stays until a user's disconnect or
// restore).

#include <cstdint>
#include <memory>
#include <string>

namespace netd {
class NetdClient;
class RedirectListener;
class TunUdpForwarder;
}  // namespace netd

namespace quorvex {

struct MachineTunnelOptions {
  bool allow_lan = true;         // the subnets of the machine's own interfaces stay direct
  bool block_when_down = false;  // kill switch: nothing but the server leaves while down
};

inline constexpr char kMachineModeVmessText[] =
    "Whole-machine mode needs a Shadowsocks server: UDP and DNS are carried through the Shadowsocks engine's UDP "
    "gateway, which a VMess server does not offer. Connect to this server in Global or PAC mode.";

class CMachineTunnel {
 public:
  CMachineTunnel();
  ~CMachineTunnel();  // Stop()
  CMachineTunnel(const CMachineTunnel&) = delete;
  CMachineTunnel& operator=(const CMachineTunnel&) = delete;

  // Switches the mode on for the server at `server_ipv4` (a dotted IPv4 literal: the helper
  // leaves exactly that address direct) relaying to the SOCKS service on 127.0.0.1:socks_port.
  // Empty on success, else the text for the user; on failure nothing is left running.
  std::string Start(const std::string& server_ipv4, uint16_t server_port, uint16_t socks_port,
                    const MachineTunnelOptions& options);
  // Asks the helper to give the network back (this lifts a kill switch too), then stops the
  // forwarder and the listener. Nothing happens when the mode is off.
  void Stop();
  bool running() const { return helper_ != nullptr; }
  bool block_holds() const { return running() && block_when_down_; }

 private:
  std::unique_ptr<netd::NetdClient> helper_;
  std::unique_ptr<netd::RedirectListener> listener_;
  std::unique_ptr<netd::TunUdpForwarder> udp_;
  bool block_when_down_ = false;
};

// The first IPv4 address of `host` (a name or a literal) as dotted text; false when it has
// none. The engine is handed this literal so that it connects exactly where the helper lets
// it out.
bool ResolveServerIpv4(const std::string& host, std::string* literal);

// Asks the helper, on a connection of its own, to give the network back (a kill switch of a
// killed client included).
enum class NetworkBackResult {
  kGivenBack,
  kNoHelper,  // quorvex-netd does not run: nothing of the mode is set (it clears leftovers at start)
  kRefused,   // the helper refused (*error says why)
};
NetworkBackResult GiveMachineNetworkBack(std::string* error);

}  // namespace quorvex
