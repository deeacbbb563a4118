#pragma once
// The two ways a tunnel runs once the service has answered a connect: Shadowsocks through the
// engine's local SOCKS service, VMess through the external core; privoxy in front of either.
// These start and stop the processes only; the desktop proxy is switched by the connection
// control once a path is up, so that a failed path never leaves the desktop pointing anywhere.

#include <cstdint>
#include <string>

#include "service/service_records.h"

namespace quorvex {

struct TunnelStart {
  int32_t code = 0;  // kTunnelUp, kServerUnusable or kLocalFailure
  std::string message;
};

// On any outcome but kTunnelUp nothing of the path is left running.
TunnelStart StartShadowsocksTunnel(const CConnectParams& params, const std::string& program_dir);
// Starts the core and privoxy, then proves the tunnel by fetching the test page through it.
TunnelStart StartVmessTunnel(const CConnectParams& params, const std::string& program_dir);
// Stops privoxy and the path's own process ("ss": the engine's SOCKS service, "vmess": the
// core and its configuration).
void StopTunnelProcesses(const std::string& protocol, const std::string& program_dir);

}  // namespace quorvex
