#include "control/machine_tunnel.h"

#include <arpa/inet.h>
#include <netdb.h>

#include "netd/request.h"
#include "netd/user/netd_client.h"
#include "netd/user/redirect_listener.h"
#include "netd/user/tun_udp_forwarder.h"

namespace quorvex {

CMachineTunnel::CMachineTunnel() = default;

CMachineTunnel::~CMachineTunnel() { Stop(); }

std::string CMachineTunnel::Start(const std::string& server_ipv4, uint16_t server_port, uint16_t socks_port,
                                  const MachineTunnelOptions& options) {
  Stop();
  netd::Request up;
  up.verb = netd::Verb::Up;
  in_addr server{};
  if (inet_pton(AF_INET, server_ipv4.c_str(), &server) != 1)
    return "Whole-machine mode needs the server's IPv4 address; \"" + server_ipv4 + "\" is none.";
  up.serverAddress = server.s_addr;
  up.serverPort = server_port;
  up.allowLan = options.allow_lan;
  up.blockWhenDown = options.block_when_down;

  std::string error, answer;
  // The listener comes first: the helper redirects to its port from the moment it answers.
  auto listener = std::make_unique<netd::RedirectListener>();
  if (!listener->Start(socks_port, 0, &error))
    return "Whole-machine mode could not listen for the machine's connections: " + error;
  up.redirectPort = listener->Port();
  auto helper = std::make_unique<netd::NetdClient>();
  if (!helper->Connect("", &error) || !helper->Send(up, &answer, &error))
    return "Whole-machine mode could not be switched on: " + error;
  auto udp = std::make_unique<netd::TunUdpForwarder>();
  if (!udp->Start(helper->TakeReceivedDescriptor(), socks_port, &error)) {
    netd::Request down;
    down.verb = netd::Verb::Down;
    helper->Send(down, &answer, &error);
    return "Whole-machine mode could not carry UDP through the engine: " + error;
  }
  helper_ = std::move(helper);
  listener_ = std::move(listener);
  udp_ = std::move(udp);
  block_when_down_ = options.block_when_down;
  return {};
}

void CMachineTunnel::Stop() {
  if (helper_) {
    netd::Request down;
    down.verb = netd::Verb::Down;
    std::string answer, error;
    // Closing the connection gives the network back as well, but only a "down" lifts a
    // kill switch: the user asked to disconnect.
    helper_->Send(down, &answer, &error);
    helper_.reset();
  }
  if (udp_) udp_->Stop();
  if (listener_) listener_->Stop();
  udp_.reset();
  listener_.reset();
  block_when_down_ = false;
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

NetworkBackResult GiveMachineNetworkBack(std::string* error) {
  netd::NetdClient helper;
  netd::Request restore;
  restore.verb = netd::Verb::Restore;
  std::string answer;
  if (!helper.Connect("", error)) return NetworkBackResult::kNoHelper;
  return helper.Send(restore, &answer, error) ? NetworkBackResult::kGivenBack : NetworkBackResult::kRefused;
}

}  // namespace quorvex
