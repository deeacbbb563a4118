#include "control/connection_control.h"

#include <strings.h>

#include <thread>

#include "common/debug_output.h"
#include "common/settings.h"
#include "control/engine_binding.h"
#include "control/icmp_pinger.h"
#include "control/system_proxy.h"
#include "control/vmess_core.h"
#include "links/wire_names.h"
#include "service/http_client.h"
#include "service/json_util.h"
#include "service/service_api.h"

namespace quorvex {
namespace {

constexpr int kReachabilityTimeoutMs = 1000;
constexpr long kTunnelTestSeconds = 5;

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
  return !(bound::IsChaCha20Disabled() && strncasecmp(params.method.c_str(), "chacha20", 8) == 0);
}

}  // namespace

struct CConnectionControl::Snapshot {
  int action = 0;
  std::string server_id;
  std::string email, password, connect_url, md5;
  bool connected = false;
  int global_mode_off = 0;
};

CConnectionControl::CConnectionControl(std::string program_dir, ResultSink post_result,
                                       std::unique_ptr<CDesktopProxy> desktop)
    : program_dir_(std::move(program_dir)), post_result_(std::move(post_result)), desktop_(std::move(desktop)) {}

CConnectionControl::~CConnectionControl() { WaitForWorkers(); }

void CConnectionControl::SetAccount(const std::string& email, const std::string& password) {
  std::lock_guard<std::mutex> guard(state_lock_);
  email_ = email;
  password_ = password;
}

void CConnectionControl::SetConnectUrl(const std::string& url) {
  std::lock_guard<std::mutex> guard(state_lock_);
  connect_url_ = url;
}

void CConnectionControl::SetGlobalMode(bool on) {
  bool tunnel_up = false;
  {
    std::lock_guard<std::mutex> guard(state_lock_);
    global_mode_off_ = on ? 0 : 1;
    tunnel_up = connected_ && !current_protocol_.empty();
  }
  if (tunnel_up) bound::ChangeSystemProxy(on ? 0 : 1);
}

bool CConnectionControl::connected() const {
  std::lock_guard<std::mutex> guard(state_lock_);
  return connected_;
}

bool CConnectionControl::global_mode_on() const {
  std::lock_guard<std::mutex> guard(state_lock_);
  return global_mode_off_ == 0;
}

std::string CConnectionControl::current_protocol() const {
  std::lock_guard<std::mutex> guard(state_lock_);
  return current_protocol_;
}

std::string CConnectionControl::selected_node_key() const {
  std::lock_guard<std::mutex> guard(state_lock_);
  return selected_node_key_;
}

CConnectionControl::Snapshot CConnectionControl::TakeSnapshot(int action, const std::string& server_id) {
  std::lock_guard<std::mutex> guard(state_lock_);
  selected_node_key_ = server_id;
  Snapshot snapshot;
  snapshot.action = action;
  snapshot.server_id = server_id;
  snapshot.email = email_;
  snapshot.password = password_;
  snapshot.connect_url = connect_url_;
  snapshot.md5 = session_md5_;
  snapshot.connected = connected_;
  snapshot.global_mode_off = global_mode_off_;
  return snapshot;
}

void CConnectionControl::RunWorker(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> guard(workers_lock_);
    ++running_workers_;
  }
  std::thread([this, work = std::move(work)] {
    work();
    std::lock_guard<std::mutex> guard(workers_lock_);
    if (--running_workers_ == 0) workers_done_.notify_all();
  }).detach();
}

void CConnectionControl::WaitForWorkers() {
  std::unique_lock<std::mutex> guard(workers_lock_);
  workers_done_.wait(guard, [this] { return running_workers_ == 0; });
}

bool CConnectionControl::WorkersRunning() {
  std::lock_guard<std::mutex> guard(workers_lock_);
  return running_workers_ != 0;
}

void CConnectionControl::StartConnectWorker(int action, const std::string& server_id) {
  Snapshot snapshot = TakeSnapshot(action, server_id);
  RunWorker([this, snapshot = std::move(snapshot)] { ConnectWorker(snapshot); });
}

void CConnectionControl::Post(int32_t code, const std::string& message) {
  auto result = std::make_unique<TaskResult>();
  result->code = code;
  result->message = message;
  if (post_result_) post_result_(std::move(result));
}

void CConnectionControl::ConnectWorker(Snapshot snapshot) {
  std::string md5 = snapshot.md5;
  const Json::Value request = BuildConnectRequest(snapshot.action, snapshot.email, snapshot.password,
                                                  snapshot.server_id, md5, CurrentRequestContext());
  if (snapshot.action == kActionConnect) {
    std::lock_guard<std::mutex> guard(state_lock_);
    session_md5_ = md5;
  }
  const TaskResult response = SendServiceRequest(snapshot.connect_url, request);
  if (response.code == -1 && response.message.empty()) return Post(kNetworkFailure);
  Json::Value document;
  ParseJsonObject(response.message, document);
  if (response.code == 0 || response.code == -1) return Post(response.code, JsonText(document, "message"));

  if (snapshot.connected) {  // this was a disconnect
    StopTunnel(current_protocol());
    return Post(kTunnelDown);
  }
  const CConnectParams params = ReadConnectParams(document);
  if (snapshot.action == kActionReportUnusable) return;
  if (params.ctype == "ss") return ShadowsocksPath(params, snapshot.global_mode_off);
  if (params.ctype == "vmess") return VmessPath(params, snapshot.global_mode_off);
  DebugOutput("connect answer with an unknown ctype \"" + params.ctype + "\"\n");
}

void CConnectionControl::SwitchDesktopProxy(int global_mode_off) {
  // The user's own settings are kept before the first change, so every teardown (and the
  // next start after a crash) can put them back exactly.
  if (!SaveUserProxySettings(*desktop_, program_dir_))
    DebugOutput("the desktop proxy settings could not be saved; they are left unchanged\n");
  else if (!bound::ChangeSystemProxy(global_mode_off))
    DebugOutput("the desktop proxy settings were not changed\n");
}

void CConnectionControl::ShadowsocksPath(const CConnectParams& params, int global_mode_off) {
  if (!bound::StartLocalSocksService(0)) return Post(kServerUnusable);
  CIcmpPinger pinger;
  const PingResult ping = pinger.Ping(params.ip, kReachabilityTimeoutMs, params.port);
  if (!ping.answered || !TcpConnectWithin(params.ip, params.port, kReachabilityTimeoutMs) ||
      !UsableShadowsocksSettings(params)) {
    // Nothing is left running for a server that cannot be used.
    bound::StopLocalSocksService();
    return Post(kServerUnusable);
  }
  const int socks_port = bound::GetLocalSocksServicePort();
  bound::SetSSServer(params.ip, static_cast<uint16_t>(params.port), params.password, params.method, params.protocol,
                     params.protocol_param, params.obfs, params.obfsparam);
  if (!bound::start_privoxy(socks_port, HttpProxyPort(), program_dir_ + "bak.pac")) {
    // Pointing the desktop at a proxy that does not run would cut the user off.
    bound::stop_proxy();
    bound::StopLocalSocksService();
    return Post(kNetworkFailure, "The local HTTP proxy could not be started.");
  }
  SwitchDesktopProxy(global_mode_off);
  {
    std::lock_guard<std::mutex> guard(state_lock_);
    current_protocol_ = "ss";
  }
  Post(kTunnelUp);
}

void CConnectionControl::VmessPath(const CConnectParams& params, int global_mode_off) {
  CVmessProfile profile;
  if (!ParseVmessLink(params.vmess, profile)) return Post(kServerUnusable);
  if (!WriteCoreConfig(program_dir_, profile)) {
    DeleteCoreConfig(program_dir_);
    return Post(kServerUnusable);
  }
  if (!StartCore(program_dir_)) {
    DeleteCoreConfig(program_dir_);
    return Post(kServerUnusable);
  }
  if (!bound::start_privoxy(kCoreSocksPort, HttpProxyPort(), program_dir_ + "bak.pac")) {
    bound::stop_proxy();
    StopCore(program_dir_);
    DeleteCoreConfig(program_dir_);
    return Post(kNetworkFailure, "The local HTTP proxy could not be started.");
  }
  SwitchDesktopProxy(global_mode_off);
  RunWorker([this] { TunnelTest(); });
}

void CConnectionControl::TunnelTest() {
  CHttpClient client;
  long status = 0;
  if (client.Init()) {
    client.SetTimeouts(kTunnelTestSeconds, kTunnelTestSeconds);
    client.SetProxy("127.0.0.1:" + std::to_string(HttpProxyPort()));
    std::string body;
    status = client.Perform(TunnelTestUrl(), CHttpClient::kGet, "", body);
  }
  if (status >= 200 && status <= 299) {
    DebugOutput("\r\nlHttpTestCode=" + std::to_string(status) + "\r\n");
    {
      std::lock_guard<std::mutex> guard(state_lock_);
      current_protocol_ = "vmess";
    }
    return Post(kTunnelUp);
  }
  StopTunnel("vmess");
  Post(kServerUnusable);
}

void CConnectionControl::StopTunnel(const std::string& protocol) {
  // The user's settings go back before the proxy goes away, so the desktop never points at
  // a closed port.
  ResetSystemProxy(*desktop_, program_dir_);
  bound::stop_proxy();
  if (protocol == "ss") {
    bound::StopLocalSocksService();
  } else if (protocol == "vmess") {
    StopCore(program_dir_);
    DeleteCoreConfig(program_dir_);
  }
}

ConnectReaction CConnectionControl::HandleConnectResult(const TaskResult& result) {
  ConnectReaction reaction;
  std::lock_guard<std::mutex> guard(state_lock_);
  switch (result.code) {
    case kTunnelUp:
      connected_ = true;
      break;
    case kServerUnusable:
      connected_ = false;
      reaction.show_message = true;
      reaction.message = kUnusableServerText;
      reaction.report_unusable = true;
      break;
    case kTunnelDown:
      connected_ = false;
      break;
    default:  // 0 and -1
      connected_ = false;
      reaction.show_message = true;
      reaction.message = result.message;
      break;
  }
  return reaction;
}

void CConnectionControl::ReportUnusableServer() { StartConnectWorker(kActionReportUnusable, selected_node_key()); }

void CConnectionControl::LocalTeardown() {
  StopTunnel(current_protocol());
  std::lock_guard<std::mutex> guard(state_lock_);
  connected_ = false;
}

}  // namespace quorvex
