#include "control/machine_tunnel.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <net/if.h>
#include <netdb.h>

#include <algorithm>
#include <chrono>

#include "common/files.h"
#include "control/default_route.h"
#include "control/engine_binding.h"
#include "netd/request.h"
#include "netd/user/netd_client.h"
#include "links/route_manager.h"
#include "netd/user/redirect_listener.h"
#include "netd/user/suspicious_route_forwarder.h"
#include "netd/user/tun_udp_forwarder.h"

namespace quorvex {

namespace {

// How often destinations the engine recorded go to the helper: a voice or game flow that
// made them suspicious is moved out of the tunnel within this time.
constexpr auto kRouteForwardInterval = std::chrono::milliseconds(250);

// The main table's default route ("0.0.0.0" and no interface without one): the next hop
// the engine records for suspicious destinations. Only the helper changes the system.
void FillDefaultGateway(CRouteMgr& routes) {
  routes.primaryGateway = "0.0.0.0";
  routes.primaryInterfaceIndex = 0;
  routes.primaryMetric = 0;
  std::string table;
  ReadFileBytes("/proc/net/route", table);
  const std::vector<Ipv4DefaultRoute> defaults = Ipv4DefaultRoutes(table);
  if (defaults.empty()) return;
  const Ipv4DefaultRoute& route = defaults.front();
  in_addr next_hop{};
  next_hop.s_addr = route.gateway;
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &next_hop, text, sizeof(text))) routes.primaryGateway = text;
  routes.primaryInterfaceIndex = if_nametoindex(route.interface.c_str());
  routes.primaryMetric = route.metric;
  routes.primaryGatewayOnLink = route.gateway == 0;
}

// One record per process (one tunnel runs at a time), never destroyed: the engine keeps the
// pointer, and its detached threads may still push through it at exit.
CRouteMgr& ProcessRouteRecord() {
  static CRouteMgr* record = new CRouteMgr{};
  return *record;
}

}  // namespace

bool IsTunnelDnsAddress(const std::string& text) {
  uint32_t address = 0;
  return netd::ParseUnicastAddress(text, &address);
}

CMachineTunnel::CMachineTunnel() : routes_(&ProcessRouteRecord()) {}

CMachineTunnel::~CMachineTunnel() { Stop(); }

namespace {

constexpr uint16_t kDnsPort = 53;

bool ParseIpv4(const std::string& text, uint32_t* address) {
  in_addr parsed{};
  if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
  *address = parsed.s_addr;
  return true;
}

}  // namespace

std::string CMachineTunnel::Connect() {
  if (helper_) return {};
  auto helper = std::make_unique<netd::NetdClient>();
  std::string error;
  if (!helper->Connect("", &error)) return "Whole-machine mode could not be switched on: " + error;
  helper_ = std::move(helper);
  return {};
}

std::string CMachineTunnel::Block(const std::vector<TcpEndpoint>& allowed, const std::string& server_ipv4,
                                  uint16_t server_port, const MachineTunnelOptions& options) {
  netd::Request block;
  block.verb = netd::Verb::Block;
  block.allowLan = options.allow_lan;
  if (!server_ipv4.empty()) {
    if (!ParseIpv4(server_ipv4, &block.serverAddress))
      return "Whole-machine mode needs the server's IPv4 address; \"" + server_ipv4 + "\" is none.";
    block.serverPort = server_port;
  }
  for (const TcpEndpoint& endpoint : allowed) {
    netd::Endpoint parsed;
    if (block.allowed.size() == netd::kMaxAllowed || !ParseIpv4(endpoint.ipv4, &parsed.address)) continue;
    parsed.port = endpoint.port;
    block.allowed.push_back(parsed);
  }
  std::string failure = Connect();
  if (!failure.empty()) return failure;
  std::string answer, error;
  if (!helper_->Send(block, &answer, &error)) return "The kill switch could not be switched on: " + error;
  block_holds_ = true;
  return {};
}

std::string CMachineTunnel::Start(const std::string& server_ipv4, uint16_t server_port, uint16_t socks_port,
                                  const MachineTunnelOptions& options) {
  if (up_) Stop();
  netd::Request up;
  up.verb = netd::Verb::Up;
  if (!ParseIpv4(server_ipv4, &up.serverAddress))
    return "Whole-machine mode needs the server's IPv4 address; \"" + server_ipv4 + "\" is none.";
  up.serverPort = server_port;
  up.allowLan = options.allow_lan;
  up.blockWhenDown = options.block_when_down;
  const std::string dns = options.tunnel_dns.empty() ? kDefaultTunnelDns : options.tunnel_dns;
  if (!netd::ParseUnicastAddress(dns, &up.dnsAddress))
    return "Whole-machine mode needs the tunnel's DNS resolver as a unicast IPv4 address; \"" + dns + "\" is none.";

  std::string error, answer;
  // The listener comes first: the helper redirects to its port from the moment it answers.
  auto listener = std::make_unique<netd::RedirectListener>();
  auto dns_listener = std::make_unique<netd::RedirectListener>();
  if (bound::CanRelayRedirectedConnections()) {
    // The engine runs in this process: each accepted connection goes to it directly.
    const auto relay = [](int client, const sockaddr_in& destination) {
      bound::RelayRedirectedConnection(client, destination.sin_addr.s_addr, destination.sin_port);
    };
    listener->RelayInProcess(relay);
    dns_listener->RelayInProcess(relay);
  }
  if (!listener->Start(socks_port, 0, &error))
    return "Whole-machine mode could not listen for the machine's connections: " + error;
  up.redirectPort = listener->Port();
  dns_listener->RelayAllTo(up.dnsAddress, kDnsPort);
  if (!dns_listener->Start(socks_port, 0, &error))
    return "Whole-machine mode could not listen for the machine's connections: " + error;
  up.dnsRedirectPort = dns_listener->Port();
  std::string failure = Connect();
  if (!failure.empty()) return failure;
  // On a failure the connection closes: the helper takes down a mode it set up for it, and
  // a kill switch the user asked for holds (the connect failed, nobody disconnected).
  if (!helper_->Send(up, &answer, &error)) {
    helper_.reset();
    return "Whole-machine mode could not be switched on: " + error;
  }
  auto udp = std::make_unique<netd::TunUdpForwarder>();
  if (!udp->Start(helper_->TakeReceivedDescriptor(), socks_port, &error)) {
    helper_.reset();
    return "Whole-machine mode could not carry UDP through the engine: " + error;
  }
  listener_ = std::move(listener);
  dns_listener_ = std::move(dns_listener);
  udp_ = std::move(udp);
  up_ = true;
  block_holds_ = options.block_when_down;
  StartForwardingRoutes();
  return {};
}

void CMachineTunnel::StartForwardingRoutes() {
  {
    // A fresh record for this connect: the helper forgot the earlier mode's destinations.
    std::lock_guard<std::mutex> lock(routes_->routeTableLock);
    for (auto& [key, row] : routes_->routeTable) delete row;
    routes_->routeTable.clear();
    FillDefaultGateway(*routes_);
    routes_->usable = 1;
  }
  forwarder_ = std::make_unique<netd::SuspiciousRouteForwarder>();
  stop_forwarding_ = false;
  forwarding_ = std::thread([this] {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(forwarding_lock_);
        if (forwarding_stop_.wait_for(lock, kRouteForwardInterval, [this] { return stop_forwarding_; })) return;
      }
      forwarder_->Forward(*routes_, *helper_);
    }
  });
  bound::SetRouteMgrObj(routes_);
}

void CMachineTunnel::StopForwardingRoutes() {
  if (!forwarding_.joinable()) return;
  // The machine's traffic stops going to the engine before the engine goes away: nothing
  // more is recorded for a helper that is about to give the network back.
  bound::SetRouteMgrObj(nullptr);
  bound::ClearSuspiciousConnection();
  {
    std::lock_guard<std::mutex> lock(forwarding_lock_);
    stop_forwarding_ = true;
  }
  forwarding_stop_.notify_all();
  forwarding_.join();
  forwarder_.reset();
}

void CMachineTunnel::Stop() {
  StopForwardingRoutes();  // it sends on the helper connection
  if (helper_ && (up_ || block_holds_)) {
    netd::Request request;
    // "down" ends the mode this connection owns; a block without the mode has no owner,
    // and only "restore" lifts it.
    request.verb = up_ ? netd::Verb::Down : netd::Verb::Restore;
    std::string answer, error;
    helper_->Send(request, &answer, &error);
  }
  helper_.reset();
  StopRelays();
  block_holds_ = false;
}

void CMachineTunnel::Abandon() {
  // Closing the connection takes a mode it owns down; the block stays with the helper.
  StopForwardingRoutes();
  helper_.reset();
  StopRelays();
}

void CMachineTunnel::StopRelays() {
  if (udp_) udp_->Stop();
  if (listener_) listener_->Stop();
  if (dns_listener_) dns_listener_->Stop();
  udp_.reset();
  listener_.reset();
  dns_listener_.reset();
  up_ = false;
}

bool ResolveServerIpv4(const std::string& host, std::string* literal) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr;
  freeaddrinfo(found);
  if (ok) *literal = text;
  return ok;
}

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The host and port (the scheme's default when none is written) of `url`.
bool HostAndPort(const std::string& url, std::string* host, std::string* port) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* host_text = nullptr;
  char* port_text = nullptr;
  const bool ok = curl_url_get(parsed.get(), CURLUPART_HOST, &host_text, 0) == CURLUE_OK &&
                  curl_url_get(parsed.get(), CURLUPART_PORT, &port_text, CURLU_DEFAULT_PORT) == CURLUE_OK;
  if (ok) {
    *host = host_text;
    *port = port_text;
  }
  curl_free(host_text);
  curl_free(port_text);
  return ok && !host->empty();
}

}  // namespace

bool ResolveServiceEndpoints(const std::string& url, std::vector<TcpEndpoint>* endpoints) {
  endpoints->clear();
  std::string host, port;
  if (!HostAndPort(url, &host, &port)) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
  for (addrinfo* entry = found; entry && endpoints->size() < kMaxServiceAddresses; entry = entry->ai_next) {
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text))) continue;
    TcpEndpoint endpoint{text, ntohs(address->sin_port)};
    const bool known = std::any_of(endpoints->begin(), endpoints->end(),
                                   [&](const TcpEndpoint& other) { return other.ipv4 == endpoint.ipv4; });
    if (!known) endpoints->push_back(endpoint);
  }
  freeaddrinfo(found);
  return !endpoints->empty();
}

std::string PinnedResolveEntry(const std::string& url, const std::vector<TcpEndpoint>& endpoints) {
  std::string host, port;
  if (endpoints.empty() || !HostAndPort(url, &host, &port)) return {};
  std::string entry = host + ":" + port + ":";
  for (size_t i = 0; i < endpoints.size(); ++i) entry += (i ? "," : "") + endpoints[i].ipv4;
  return entry;
}

bool MachineBlockHolds() {
  netd::NetdClient helper;
  netd::Request status;
  status.verb = netd::Verb::Status;
  std::string answer, error;
  if (!helper.Connect("", &error) || !helper.Send(status, &answer, &error)) return false;
  return answer.find(" block=1") != std::string::npos;
}

NetworkBackResult GiveMachineNetworkBack(std::string* error) {
  netd::NetdClient helper;
  netd::Request restore;
  restore.verb = netd::Verb::Restore;
  std::string answer;
  if (!helper.Connect("", error)) return NetworkBackResult::kNoHelper;
  return helper.Send(restore, &answer, error) ? NetworkBackResult::kGivenBack : NetworkBackResult::kRefused;
}

}  // namespace quorvex
