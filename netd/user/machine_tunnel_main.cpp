// quorvex-machine-tunnel: the user's side of whole-machine mode beside an engine that is
// already running (quorvex-cli tunnel prints its SOCKS port): it listens for the machine's
// redirected TCP connections, asks quorvex-netd to switch the mode on, carries the UDP
// that the helper routes into its TUN device through the engine's gateway, and gives the
// network back at Ctrl-C or SIGTERM (and, through the helper, when it is killed).

#include <arpa/inet.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "netd/request.h"
#include "netd/user/netd_client.h"
#include "netd/user/redirect_listener.h"
#include "netd/user/tun_udp_forwarder.h"

namespace {

volatile sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

int Usage(const std::string& problem) {
  std::fprintf(stderr,
               "%s%susage: quorvex-machine-tunnel --socks-port PORT --server IPV4:PORT [--no-lan] "
               "[--block-when-down] [--tun NAME] [--tunnel-dns IPV4]\n"
               "       quorvex-machine-tunnel --restore   (gives the network back, lifts a kill switch)\n",
               problem.empty() ? "" : "quorvex-machine-tunnel: ", problem.empty() ? "" : (problem + "\n").c_str());
  return 2;
}

bool ParsePortText(const std::string& text, uint16_t* port) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long value = std::stoul(text);
  if (value < 1 || value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  netd::Request up;
  up.verb = netd::Verb::Up;
  uint16_t socksPort = 0;
  bool haveServer = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--restore") {
      netd::NetdClient helper;
      netd::Request restore;
      restore.verb = netd::Verb::Restore;
      std::string answer, error;
      if (!helper.Connect("", &error) || !helper.Send(restore, &answer, &error)) {
        std::fprintf(stderr, "quorvex-machine-tunnel: %s\n", error.c_str());
        return 1;
      }
      std::printf("network given back\n");
      return 0;
    } else if (option == "--socks-port" && hasValue) {
      if (!ParsePortText(argv[++i], &socksPort)) return Usage("--socks-port needs a port from 1 to 65535");
    } else if (option == "--server" && hasValue) {
      // The server's own address: its connections leave the machine directly.
      const std::string value = argv[++i];
      const size_t colon = value.rfind(':');
      in_addr address{};
      if (colon == std::string::npos || inet_pton(AF_INET, value.substr(0, colon).c_str(), &address) != 1 ||
          !ParsePortText(value.substr(colon + 1), &up.serverPort))
        return Usage("--server needs an IPv4 address and a port (resolve a server name first)");
      up.serverAddress = address.s_addr;
      haveServer = true;
    } else if (option == "--no-lan") {
      up.allowLan = false;
    } else if (option == "--block-when-down") {
      up.blockWhenDown = true;
    } else if (option == "--tunnel-dns" && hasValue) {
      if (!netd::ParseUnicastAddress(argv[++i], &up.dnsAddress))
        return Usage("--tunnel-dns needs a unicast IPv4 address");
    } else if (option == "--tun" && hasValue) {
      up.tunName = argv[++i];
      if (!netd::IsValidInterfaceName(up.tunName)) return Usage("--tun needs an interface name of 1 to 15 characters");
    } else {
      return Usage("unknown option " + option);
    }
  }
  if (!socksPort || !haveServer) return Usage("--socks-port and --server are needed");

  signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  std::string error, answer;
  netd::RedirectListener listener;
  if (!listener.Start(socksPort, 0, &error)) {
    std::fprintf(stderr, "quorvex-machine-tunnel: %s\n", error.c_str());
    return 1;
  }
  up.redirectPort = listener.Port();
  // DNS over TCP to the local network, for the resolver through the tunnel.
  netd::RedirectListener dnsListener;
  if (up.dnsAddress) {
    dnsListener.RelayAllTo(up.dnsAddress, 53);
    if (!dnsListener.Start(socksPort, 0, &error)) {
      std::fprintf(stderr, "quorvex-machine-tunnel: %s\n", error.c_str());
      return 1;
    }
    up.dnsRedirectPort = dnsListener.Port();
  }
  netd::NetdClient helper;
  if (!helper.Connect("", &error) || !helper.Send(up, &answer, &error)) {
    std::fprintf(stderr, "quorvex-machine-tunnel: %s\n", error.c_str());
    return 1;
  }
  netd::TunUdpForwarder udp;
  if (!udp.Start(helper.TakeReceivedDescriptor(), socksPort, &error)) {
    std::fprintf(stderr, "quorvex-machine-tunnel: %s\n", error.c_str());
    return 1;  // closing the helper's connection gives the network back
  }
  std::printf("whole-machine mode on: TCP through 127.0.0.1:%u, UDP through %s, to SOCKS port %u\n", listener.Port(),
              up.tunName.c_str(), socksPort);
  std::fflush(stdout);
  while (!stopRequested) pause();
  netd::Request down;
  down.verb = netd::Verb::Down;
  if (!helper.Send(down, &answer, &error)) std::fprintf(stderr, "quorvex-machine-tunnel: %s\n", error.c_str());
  udp.Stop();
  listener.Stop();
  dnsListener.Stop();
  std::printf("whole-machine mode off\n");
  return 0;
}
