#pragma once
// Whole-machine mode for one connection: every program's traffic goes through the engine's
// SOCKS service instead of only what follows the desktop proxy. The root helper
// quorvex-netd redirects the machine's TCP to a listener of ours and routes its UDP into a
// TUN device it hands over; the listener and the UDP forwarder relay both to the engine.
// The mode lives as long as our connection to the helper: if this process dies, the helper
// gives the network back (a kill switch, if asked for, stays until a user's disconnect or
// restore).

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct CRouteMgr;

namespace netd {
class NetdClient;
class RedirectListener;
class SuspiciousRouteForwarder;
class TunUdpForwarder;
}  // namespace netd

namespace quorvex {

struct MachineTunnelOptions {
  bool allow_lan = true;         // the subnets of the machine's own interfaces stay direct
  bool block_when_down = false;  // kill switch: nothing but the server leaves while down
  // The resolver, reached through the tunnel, that DNS to the local network is sent to (the
  // router a home network names as resolver cannot be reached from the server, and asked
  // directly it would see every query beside the tunnel). Empty: kDefaultTunnelDns.
  std::string tunnel_dns;
};

inline constexpr char kDefaultTunnelDns[] = "1.1.1.1";
// Whether `text` names a resolver the mode can send DNS to: a unicast IPv4 address.
bool IsTunnelDnsAddress(const std::string& text);

inline constexpr char kMachineModeVmessText[] =
    "Whole-machine mode needs a Shadowsocks server: UDP and DNS are carried through the Shadowsocks engine's UDP "
    "gateway, which a VMess server does not offer. Connect to this server in Global or PAC mode.";

// A TCP endpoint by dotted IPv4 address, as the helper takes it.
struct TcpEndpoint {
  std::string ipv4;
  uint16_t port = 0;
};

// The kill switch of a connect that asked for it holds from the click: before the service
// is asked, nothing leaves the machine but loopback, DHCP, the local network (if allowed)
// and the service's own addresses; once the service has named the server, the server too.
// The service is found by its name before the block (the client looked that name up openly
// when it started and signed in); the server's name, when the service gives one, is looked
// up with the block on, so only a resolver on this machine or its local network answers.
inline constexpr size_t kMaxServiceAddresses = 4;

class CMachineTunnel {
 public:
  CMachineTunnel();
  ~CMachineTunnel();  // Stop()
  CMachineTunnel(const CMachineTunnel&) = delete;
  CMachineTunnel& operator=(const CMachineTunnel&) = delete;

  // Switches the mode on for the server at `server_ipv4` (a dotted IPv4 literal: the helper
  // leaves exactly that address direct) relaying to the SOCKS service on 127.0.0.1:socks_port.
  // Empty on success, else the text for the user; on failure nothing is left running.
  // A kill switch set by Block() before gives way to the mode's own in one step.
  std::string Start(const std::string& server_ipv4, uint16_t server_port, uint16_t socks_port,
                    const MachineTunnelOptions& options);
  // Switches the kill switch on (or replaces it) before the mode exists: besides what it
  // always lets out, the TCP endpoints `allowed` and, when `server_ipv4` is not empty, the
  // server. Empty on success, else the text for the user.
  std::string Block(const std::vector<TcpEndpoint>& allowed, const std::string& server_ipv4, uint16_t server_port,
                    const MachineTunnelOptions& options);
  // The user's disconnect: asks the helper to give the network back (this lifts a kill
  // switch too, also one set by Block()), then stops the forwarder and the listener. Nothing
  // happens when neither the mode nor a block of ours is on.
  void Stop();
  // A connect that failed: the helper connection closes, and a kill switch set by Block()
  // keeps holding (the user chose it) until a disconnect or restore lifts it.
  void Abandon();
  bool running() const { return up_; }
  // Whether a kill switch of this object's asking holds (also after Abandon()).
  bool block_holds() const { return block_holds_; }

 private:
  std::string Connect();
  void StopRelays();
  // Hand the engine the route manager record and send what it records to the helper; and
  // take the record back from the engine (its list cleared) before the mode goes.
  void StartForwardingRoutes();
  void StopForwardingRoutes();

  std::unique_ptr<netd::NetdClient> helper_;
  std::unique_ptr<netd::RedirectListener> listener_;
  std::unique_ptr<netd::RedirectListener> dns_listener_;  // DNS over TCP to the local network
  std::unique_ptr<netd::TunUdpForwarder> udp_;
  bool up_ = false;
  bool block_holds_ = false;
  // The route manager record that the engine's suspicious-address registry writes to
  // (SetRouteMgrObj) while the mode runs; its destinations are sent to the helper, which lets
  // them leave through the physical network. One record per process, never freed.
  CRouteMgr* routes_;
  std::unique_ptr<netd::SuspiciousRouteForwarder> forwarder_;
  std::thread forwarding_;
  std::mutex forwarding_lock_;
  std::condition_variable forwarding_stop_;
  bool stop_forwarding_ = false;
};

// The IPv4 endpoints of `url`'s host and port (the scheme's default one when none is
// written), at most kMaxServiceAddresses; false when there are none.
bool ResolveServiceEndpoints(const std::string& url, std::vector<TcpEndpoint>* endpoints);
// libcurl's resolve entry that pins `url`'s host to `endpoints` ("HOST:PORT:A,B"), or "".
std::string PinnedResolveEntry(const std::string& url, const std::vector<TcpEndpoint>& endpoints);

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

// Whether quorvex-netd holds a kill switch now (also one of a client that has ended);
// false when the helper does not run.
bool MachineBlockHolds();

}  // namespace quorvex
