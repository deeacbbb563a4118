#include "control/connection_control.h"

#include <unistd.h>

#include "common/debug_output.h"
#include "common/settings.h"
#include "control/engine_binding.h"
#include "control/machine_tunnel.h"
#include "control/system_proxy.h"
#include "control/tunnel_paths.h"
#include "control/vmess_core.h"
#include "service/http_client.h"
#include "service/json_util.h"
#include "service/service_api.h"

namespace quorvex {

struct CConnectionControl::Snapshot {
  int action = 0;
  std::string server_id;
  std::string email, password, connect_url, md5;
  bool tunnel_up = false;
  int global_mode_off = 0;
  bool machine_mode = false;
  MachineTunnelOptions machine_options;
};

CConnectionControl::CConnectionControl(std::string program_dir, ResultSink post_result,
                                       std::unique_ptr<CDesktopProxy> desktop, std::string client_name)
    : program_dir_(std::move(program_dir)),
      client_name_(std::move(client_name)),
      post_result_(std::move(post_result)),
      desktop_(std::move(desktop)),
      lock_(program_dir_) {}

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
  {
    std::lock_guard<std::mutex> guard(state_lock_);
    if (global_mode_off_ == (on ? 0 : 1)) return;
    global_mode_off_ = on ? 0 : 1;
  }
  // In turn with connects and disconnects: a switch during a restore must not write our
  // proxy back after the user's settings, and one during a connect must reach the desktop.
  worker_.Post([this] {
    int mode_off = 0;
    std::string protocol;
    {
      std::lock_guard<std::mutex> guard(state_lock_);
      mode_off = global_mode_off_;
      protocol = current_protocol_;
      // Whole-machine mode leaves the desktop as the user has it, in either setting.
      if (machine_running_) return;
    }
    if (protocol.empty()) return;
    if (!bound::ChangeSystemProxy(mode_off)) return Post(kLocalFailure, kModeSwitchFailedText);
    std::lock_guard<std::mutex> record_guard(record_lock_);
    ConnectionRecord record;
    if (ReadLiveConnectionRecord(program_dir_, record) && record.pid == getpid()) {
      record.global_mode = mode_off == 0;
      WriteConnectionRecord(program_dir_, record);
    }
  });
}

void CConnectionControl::SetMachineMode(bool on, const MachineTunnelOptions& options) {
  std::lock_guard<std::mutex> guard(state_lock_);
  machine_mode_ = on;
  machine_options_ = options;
}

bool CConnectionControl::machine_mode_on() const {
  std::lock_guard<std::mutex> guard(state_lock_);
  return machine_mode_;
}

bool CConnectionControl::machine_tunnel_running() const {
  std::lock_guard<std::mutex> guard(state_lock_);
  return machine_running_;
}

bool CConnectionControl::machine_block_holds() const {
  std::lock_guard<std::mutex> guard(state_lock_);
  return machine_block_;
}

bool CConnectionControl::connected() const {
  std::lock_guard<std::mutex> guard(state_lock_);
  return connected_;
}

bool CConnectionControl::tunnel_up() const {
  std::lock_guard<std::mutex> guard(state_lock_);
  return !current_protocol_.empty();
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
  Snapshot snapshot;
  snapshot.action = action;
  snapshot.server_id = server_id;
  snapshot.email = email_;
  snapshot.password = password_;
  snapshot.connect_url = connect_url_;
  snapshot.md5 = session_md5_;
  snapshot.tunnel_up = !current_protocol_.empty();
  snapshot.global_mode_off = global_mode_off_;
  snapshot.machine_mode = machine_mode_;
  snapshot.machine_options = machine_options_;
  return snapshot;
}

void CConnectionControl::RecordTraffic(uint64_t up, uint64_t down) {
  std::lock_guard<std::mutex> record_guard(record_lock_);
  if (current_protocol().empty()) return;
  UpdateRecordTraffic(program_dir_, up, down);
}

void CConnectionControl::WaitForWorkers() { worker_.WaitIdle(); }

bool CConnectionControl::WorkersRunning() { return worker_.Busy(); }

void CConnectionControl::StartConnectWorker(int action, const std::string& server_id) {
  {
    std::lock_guard<std::mutex> guard(state_lock_);
    selected_node_key_ = server_id;
  }
  worker_.Post([this, action, server_id] { RunRequest(action, server_id); });
}

void CConnectionControl::Post(int32_t code, const std::string& message) {
  auto result = std::make_unique<TaskResult>();
  result->code = code;
  result->message = message;
  if (post_result_) post_result_(std::move(result));
}

void CConnectionControl::RunRequest(int action, const std::string& server_id) {
  // Taken when the job runs, after every job queued before it: a disconnect queued behind a
  // connect sees the tunnel that connect brought up.
  Snapshot snapshot = TakeSnapshot(action, server_id);
  const bool connecting = action != kActionReportUnusable && !snapshot.tunnel_up;
  // Held from before the request: no other client of the installation may start a tunnel
  // (or clean "leftovers" of this one) while this connect is under way.
  if (connecting && !lock_.TryAcquire()) {
    if (TunnelHeldElsewhere(program_dir_)) return Post(kLocalFailure, kHeldByAnotherText);
    return Post(kLocalFailure, "The tunnel's lock file could not be created in " + TunnelStateDir(program_dir_) + ".");
  }
  // With the kill switch, nothing may leave from here on but what the connect needs.
  std::string pinned;
  if (connecting && snapshot.action == kActionConnect && snapshot.machine_mode &&
      snapshot.machine_options.block_when_down) {
    const std::string failure = BlockFromTheClick(snapshot, &pinned);
    if (!failure.empty()) {
      AfterFailedConnect();
      return Post(kLocalFailure, failure);
    }
  }
  // The report after a failed connect goes out while its kill switch still holds.
  if (pinned.empty() && machine_.block_holds()) pinned = PinnedResolveEntry(snapshot.connect_url, service_endpoints_);
  std::string md5 = snapshot.md5;
  const Json::Value request = BuildConnectRequest(snapshot.action, snapshot.email, snapshot.password,
                                                  snapshot.server_id, md5, CurrentRequestContext());
  if (snapshot.action == kActionConnect) {
    std::lock_guard<std::mutex> guard(state_lock_);
    session_md5_ = md5;
  }
  const TaskResult response = SendServiceRequest(snapshot.connect_url, request, pinned);
  Json::Value document;
  ParseJsonObject(response.message, document);
  const bool refused = response.code == 0 || response.code == -1;
  if (refused && connecting) AfterFailedConnect();
  if (response.code == -1 && response.message.empty()) return Post(kNetworkFailure);
  if (refused) return Post(response.code, JsonText(document, "message"));

  if (snapshot.tunnel_up) {  // this was a disconnect
    if (StopTunnel(false) == TeardownResult::kRestoreFailed) return Post(kLocalFailure, kDesktopRestoreFailedText);
    return Post(kTunnelDown);
  }
  if (snapshot.action == kActionReportUnusable) return;
  BringUp(ReadConnectParams(document), snapshot);
  if (current_protocol().empty()) AfterFailedConnect();
}

std::string CConnectionControl::BlockFromTheClick(const Snapshot& snapshot, std::string* pinned) {
  if (!ResolveServiceEndpoints(snapshot.connect_url, &service_endpoints_))
    return "The service's address could not be found, so the kill switch was not set up and the VPN was not "
           "switched on. Check the network and try again.";
  const std::string failure = machine_.Block(service_endpoints_, "", 0, snapshot.machine_options);
  {
    std::lock_guard<std::mutex> guard(state_lock_);
    machine_block_ = machine_.block_holds();
  }
  if (!failure.empty()) return failure;
  *pinned = PinnedResolveEntry(snapshot.connect_url, service_endpoints_);
  return {};
}

void CConnectionControl::AfterFailedConnect() {
  lock_.Release();
  machine_.Abandon();
  std::lock_guard<std::mutex> guard(state_lock_);
  machine_block_ = machine_.block_holds();
}

bool CConnectionControl::LiftMachineBlock(std::string* error) {
  bool lifted = true;
  auto lift = [&] {
    if (!current_protocol().empty()) return;  // a running tunnel goes with a disconnect
    machine_.Stop();
    // Also a block that a client which has ended left behind.
    lifted = GiveMachineNetworkBack(error) != NetworkBackResult::kRefused;
    std::lock_guard<std::mutex> guard(state_lock_);
    machine_block_ = false;
  };
  if (worker_.OnWorkerThread()) {
    lift();
  } else {
    worker_.Run(lift);
  }
  return lifted;
}

void CConnectionControl::BringUp(const CConnectParams& params, const Snapshot& snapshot) {
  ConnectionRecord record;
  record.pid = static_cast<int>(getpid());
  record.client = client_name_;
  record.protocol = params.ctype;
  record.server_id = snapshot.server_id;
  if (params.ctype != "ss" && params.ctype != "vmess") {
    DebugOutput("connect answer with an unknown ctype \"" + params.ctype + "\"\n");
    return;
  }
  if (snapshot.machine_mode) {
    if (!BringUpMachineTunnel(params, snapshot, record)) return;
  } else {
    const TunnelStart started =
        params.ctype == "ss" ? StartShadowsocksTunnel(params, program_dir_) : StartVmessTunnel(params, program_dir_);
    if (started.code != kTunnelUp) return Post(started.code, started.message);

    // The mode may have been switched while the tunnel came up.
    int mode_off = snapshot.global_mode_off;
    {
      std::lock_guard<std::mutex> guard(state_lock_);
      mode_off = global_mode_off_;
    }
    const std::string failure = SwitchDesktopProxy(mode_off);
    if (!failure.empty()) {
      // Nothing is left running, and whatever was changed goes back.
      ResetSystemProxy(*desktop_, program_dir_);
      StopTunnelProcesses(params.ctype, program_dir_);
      return Post(kLocalFailure, failure);
    }
    record.global_mode = mode_off == 0;
  }
  record.http_port = HttpProxyPort();
  record.socks_port = params.ctype == "ss" ? bound::GetLocalSocksServicePort() : kCoreSocksPort;
  {
    std::lock_guard<std::mutex> record_guard(record_lock_);
    if (!WriteConnectionRecord(program_dir_, record))
      DebugOutput("the connection record could not be written beside " + program_dir_ + "\n");
    std::lock_guard<std::mutex> guard(state_lock_);
    current_protocol_ = params.ctype;
    machine_running_ = machine_.running();
    machine_block_ = machine_.block_holds();
  }
  Post(kTunnelUp);
}

bool CConnectionControl::BringUpMachineTunnel(CConnectParams params, const Snapshot& snapshot,
                                              ConnectionRecord& record) {
  // UDP and DNS go through the engine's UDP gateway; the VMess core has none, and carrying
  // TCP alone would send every DNS query and call around the tunnel.
  if (params.ctype != "ss") {
    Post(kLocalFailure, kMachineModeVmessText);
    return false;
  }
  // The helper lets exactly the server's address out directly; the engine must connect to
  // that same address, not to whatever a name resolves to later.
  std::string literal;
  const bool blocking = snapshot.machine_options.block_when_down;
  if (!ResolveServerIpv4(params.ip, &literal)) {
    // Under the kill switch only a resolver on this machine or its local network answers:
    // a name it cannot find is this machine's fault, not the server's.
    if (blocking)
      Post(kLocalFailure, "The server's name " + params.ip +
                              " could not be looked up while the kill switch blocks the network (only a resolver on "
                              "this machine or its local network can answer then). The kill switch still holds; "
                              "disconnect to lift it.");
    else
      Post(kServerUnusable);
    return false;
  }
  params.ip = literal;
  if (blocking) {
    // The server is let out before the reachability check and the engine need it.
    const std::string failure =
        machine_.Block(service_endpoints_, literal, static_cast<uint16_t>(params.port), snapshot.machine_options);
    if (!failure.empty()) {
      Post(kLocalFailure, failure);
      return false;
    }
  }
  const TunnelStart started = StartShadowsocksTunnel(params, program_dir_);
  if (started.code != kTunnelUp) {
    Post(started.code, started.message);
    return false;
  }
  const std::string failure =
      machine_.Start(literal, static_cast<uint16_t>(params.port),
                     static_cast<uint16_t>(bound::GetLocalSocksServicePort()), snapshot.machine_options);
  if (!failure.empty()) {
    StopTunnelProcesses(params.ctype, program_dir_);
    Post(kLocalFailure, failure);
    return false;
  }
  record.machine_mode = true;
  record.block_holds = machine_.block_holds();
  return true;
}

std::string CConnectionControl::SwitchDesktopProxy(int global_mode_off) {
  // The user's own settings are kept before the first change, so every teardown (and the
  // next start after a crash) can put them back exactly.
  if (!SaveUserProxySettings(*desktop_, program_dir_)) return kDesktopSaveFailedText;
  if (!bound::ChangeSystemProxy(global_mode_off)) return kDesktopChangeFailedText;
  return {};
}

TeardownResult CConnectionControl::StopTunnel(bool drop_saved_settings) {
  const std::string protocol = current_protocol();
  if (protocol.empty()) return TeardownResult::kDown;  // nothing of ours runs: another client's is not ours
  // The user's settings go back before the proxy goes away, so the desktop never points at
  // a closed port; while they cannot be put back, the proxy stays.
  if (HasSavedProxySettings(program_dir_) && !ResetSystemProxy(*desktop_, program_dir_)) {
    if (!drop_saved_settings) return TeardownResult::kRestoreFailed;
    DropSavedProxySettings(program_dir_);
  }
  // The machine's traffic stops going to the engine before the engine goes away.
  machine_.Stop();
  StopTunnelProcesses(protocol, program_dir_);
  std::lock_guard<std::mutex> record_guard(record_lock_);
  RemoveConnectionRecord(program_dir_);
  {
    std::lock_guard<std::mutex> guard(state_lock_);
    current_protocol_.clear();
    machine_running_ = false;
    machine_block_ = false;
  }
  lock_.Release();
  return TeardownResult::kDown;
}

ConnectReaction CConnectionControl::HandleConnectResult(const TaskResult& result) {
  ConnectReaction reaction;
  std::lock_guard<std::mutex> guard(state_lock_);
  // What the user sees follows what runs: a refused or failed disconnect leaves the tunnel up.
  connected_ = !current_protocol_.empty();
  switch (result.code) {
    case kTunnelUp:
      connected_ = true;
      break;
    case kTunnelDown:
      connected_ = false;
      break;
    case kServerUnusable:
      reaction.show_message = true;
      reaction.message = kUnusableServerText;
      reaction.report_unusable = true;
      break;
    default:  // 0, -1 and -3
      reaction.show_message = true;
      reaction.message = result.message;
      break;
  }
  return reaction;
}

void CConnectionControl::ReportUnusableServer() { StartConnectWorker(kActionReportUnusable, selected_node_key()); }

TeardownResult CConnectionControl::LocalTeardown(bool drop_saved_settings) {
  TeardownResult result = TeardownResult::kDown;
  if (worker_.OnWorkerThread()) {
    result = StopTunnel(drop_saved_settings);
  } else {
    worker_.Run([&] { result = StopTunnel(drop_saved_settings); });
  }
  std::lock_guard<std::mutex> guard(state_lock_);
  connected_ = !current_protocol_.empty();
  return result;
}

}  // namespace quorvex
