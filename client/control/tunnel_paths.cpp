/*
 * Brings up and tears down the processes behind a tunnel, for Shadowsocks or for VMess. Each start
 * first rejects unusable settings, then starts the SOCKS side, and finally points privoxy at that
 * SOCKS port. The outcome code separates a fault of the server from one on this machine, and only
 * local failures carry a message. When privoxy cannot start, the SOCKS side is stopped again
 * through the shared stop function.
 */
#include "control/tunnel_paths.h"

#include <strings.h>

#include "common/debug_output.h"
#include "common/settings.h"
#include "control/connection_control.h"
#include "control/engine_binding.h"
#include "control/icmp_pinger.h"
#include "control/vmess_core.h"
#include "links/wire_names.h"
#include "service/http_client.h"
#include "service/vmess_link.h"

namespace quorvex {
namespace {

constexpr int kReachabilityTimeoutMs = 1000;
constexpr long kTunnelTestSeconds = 5;
constexpr char kHttpProxyFailedText[] = "The local HTTP proxy could not be started.";

// An empty plug-in name leaves the engine's default (origin, plain).
template <size_t N>
bool KnownPluginName(const std::string& name, const char* const (&names)[N]) {
  return name.empty() || links::AcceptsName(names, name);
}

// Settings the engine would accept but could never relay with: the connection would look
// up while every page fails.
bool UsableShadowsocksSettings(const CConnectParams& params) {
  if (params.port <= 0 || params.port > 65535 || params.ip.empty()) return false;
  if (!links::AcceptsName(links::kCipherMethods, params.method)) return false;
  if (!KnownPluginName(params.protocol, links::kProtocolPlugins) || !KnownPluginName(params.obfs, links::kObfsPlugins))
    return false;
  // Compares the first eight characters without regard to case, so "ChaCha20-ietf" is refused as
  // well when the engine has that cipher family disabled.
  return !(bound::IsChaCha20Disabled() && strncasecmp(params.method.c_str(), "chacha20", 8) == 0);
}

TunnelStart Outcome(int32_t code, std::string message = "") { return TunnelStart{code, std::move(message)}; }

bool TunnelAnswers() {
  CHttpClient client;
  if (!client.Init()) return false;
  client.SetTimeouts(kTunnelTestSeconds, kTunnelTestSeconds);
  // Goes through privoxy rather than directly to the core, so one request exercises the whole
  // chain.
  client.SetProxy("127.0.0.1:" + std::to_string(HttpProxyPort()));
  std::string body;
  const long status = client.Perform(TunnelTestUrl(), CHttpClient::kGet, "", body);
  DebugOutput("\r\nlHttpTestCode=" + std::to_string(status) + "\r\n");
  // Only a 2xx status proves the tunnel: 204 passes, while 302 or 502 fails.
  return status >= 200 && status <= 299;
}

}  // namespace

TunnelStart StartShadowsocksTunnel(const CConnectParams& params, const std::string& program_dir) {
  // Checked before the first call into the engine, including the cipher query in the settings
  // check.
  if (!EngineBound())
    return Outcome(kLocalFailure, "The tunnel engine (liblinks.so) could not be loaded from " + program_dir + ".");
  // Only the server's own faults count against it: a server that drops ICMP but answers on
  // its port is fine, so the TCP check alone decides.
  if (!UsableShadowsocksSettings(params) || !TcpConnectWithin(params.ip, params.port, kReachabilityTimeoutMs))
    return Outcome(kServerUnusable);
  if (!bound::StartLocalSocksService(0)) return Outcome(kLocalFailure, "The local SOCKS service could not be started.");
  // Read back after the start, because privoxy has to be given the port the service really uses.
  const int socks_port = bound::GetLocalSocksServicePort();
  bound::SetSSServer(params.ip, static_cast<uint16_t>(params.port), params.password, params.method, params.protocol,
                     params.protocol_param, params.obfs, params.obfsparam);
  if (!bound::start_privoxy(socks_port, HttpProxyPort(), program_dir + "bak.pac")) {
    StopTunnelProcesses("ss", program_dir);
    return Outcome(kLocalFailure, kHttpProxyFailedText);
  }
  return Outcome(kTunnelUp);
}

TunnelStart StartVmessTunnel(const CConnectParams& params, const std::string& program_dir) {
  CVmessProfile profile;
  if (!ParseVmessLink(params.vmess, profile)) return Outcome(kServerUnusable);
  if (profile.add.empty() || profile.port <= 0 || profile.id.empty() || profile.security.empty())
    return Outcome(kServerUnusable);
  // Written before StartCore, since the core reads its configuration when it starts.
  if (!WriteCoreConfig(program_dir, profile))
    return Outcome(kLocalFailure, "The VMess core's configuration could not be written to " + program_dir +
                                      "quorproxy/.");
  const CoreStartResult core = StartCore(program_dir);
  // A refusal by the core counts against the server; any other failed start is reported as local,
  // with the core's own message.
  if (core.outcome == CoreStartResult::kRefused) return Outcome(kServerUnusable);
  if (core.outcome != CoreStartResult::kStarted) return Outcome(kLocalFailure, core.message);
  if (!bound::start_privoxy(kCoreSocksPort, HttpProxyPort(), program_dir + "bak.pac")) {
    StopTunnelProcesses("vmess", program_dir);
    return Outcome(kLocalFailure, kHttpProxyFailedText);
  }
  // A running core says nothing about the server, so a real request decides. It needs privoxy up,
  // hence its place at the end.
  if (!TunnelAnswers()) {
    StopTunnelProcesses("vmess", program_dir);
    return Outcome(kServerUnusable);
  }
  return Outcome(kTunnelUp);
}

void StopTunnelProcesses(const std::string& protocol, const std::string& program_dir) {
  // Privoxy is stopped whatever the protocol, and before the SOCKS side it forwards to. A name
  // other than "ss" or "vmess" stops nothing more.
  bound::stop_proxy();
  if (protocol == "ss") {
    bound::StopLocalSocksService();
  } else if (protocol == "vmess") {
    StopCore(program_dir);
    DeleteCoreConfig(program_dir);
  }
}

}  // namespace quorvex
