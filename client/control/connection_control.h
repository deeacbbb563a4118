#pragma once
// Connection control: the one owner of the installation's tunnel, through which the window
// client and the command-line client switch it. Connect, disconnect, mode switch, teardown
// and the report of an unusable server run one after another on one thread (see
// CSerialWorker), and only this object knows what runs (engine service or core, privoxy, the
// saved desktop settings) and that this process owns it (the tunnel lock, the connection
// record). Every switch asks the service first; only a successful answer starts or stops
// anything. The outcome reaches the caller as a TaskResult through `post_result` (the window
// posts it as UM_CONNECT_RESULT), with the codes:
//    1 tunnel up   2 tunnel down after a disconnect   0 the service refused (its text)
//   -1 network failure or status -1 (its text or empty)   -2 the chosen server cannot be used
//   -3 a fault on this machine (its text): not the server's, so it is never reported

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "control/machine_tunnel.h"
#include "control/serial_worker.h"
#include "control/tunnel_record.h"
#include "service/service_records.h"
#include "sysproxy/desktop_proxy.h"

namespace quorvex {

enum ConnectAction { kActionConnect = 1, kActionDisconnect = 2, kActionReportUnusable = 3 };

enum TaskCode : int32_t {
  kTunnelUp = 1,
  kTunnelDown = 2,
  kServiceRefused = 0,
  kNetworkFailure = -1,
  kServerUnusable = -2,
  kLocalFailure = -3,
};

inline constexpr char kUnusableServerText[] = "The selected node is not available,please re-select";
inline constexpr char kVpnOffText[] = "VPN is Off";
inline constexpr char kDesktopSaveFailedText[] =
    "Your desktop proxy settings could not be read and saved, so they were left as they are and the VPN was not "
    "switched on.";
inline constexpr char kDesktopChangeFailedText[] =
    "Your desktop proxy settings could not be changed, so the VPN was not switched on.";
inline constexpr char kDesktopRestoreFailedText[] =
    "Your desktop proxy settings could not be put back. The VPN stays on, so that your desktop does not point at a "
    "closed proxy; try again.";
inline constexpr char kModeSwitchFailedText[] = "The desktop proxy could not be switched to the chosen mode.";
inline constexpr char kHeldByAnotherText[] =
    "Another Quorvex client of this installation is switching the VPN or holds it on.";

// What the caller shows for one outcome.
struct ConnectReaction {
  bool show_message = false;  // a message box with `message` and the button "OK"
  std::string message;
  bool report_unusable = false;  // after the box: ReportUnusableServer()
};

enum class TeardownResult {
  kDown,             // nothing of ours runs any more (or nothing did)
  kRestoreFailed,    // the user's desktop settings could not be put back: everything still runs
};

class CConnectionControl {
 public:
  using ResultSink = std::function<void(std::unique_ptr<TaskResult>)>;

  // `program_dir` is the executable directory (with "/"), where the engine, the PAC file
  // and "quorproxy/" are. `desktop` switches and restores the desktop proxy settings.
  // `client_name` goes into the connection record ("quorvex", "quorvex-cli").
  CConnectionControl(std::string program_dir, ResultSink post_result, std::unique_ptr<CDesktopProxy> desktop,
                     std::string client_name = "quorvex");
  ~CConnectionControl();  // waits for queued jobs
  CConnectionControl(const CConnectionControl&) = delete;
  CConnectionControl& operator=(const CConnectionControl&) = delete;

  // The account that sends the connection requests, and where they go.
  void SetAccount(const std::string& email, const std::string& password);
  void SetConnectUrl(const std::string& url);
  // Global Mode on (the default): all traffic through the tunnel; off: as the PAC file
  // directs. While a tunnel is up the desktop setting changes, in turn with connects and
  // disconnects; a failed change is posted as -3.
  void SetGlobalMode(bool on);
  // Whole-machine mode on: the next connect leaves the desktop proxy as the user has it and
  // carries the whole machine's traffic through quorvex-netd instead (Shadowsocks servers
  // only). Takes effect at the next connect; a running tunnel keeps its mode. With
  // `block_when_down` the kill switch holds from the connect (before the service is asked)
  // until the user disconnects, also when the connect fails.
  void SetMachineMode(bool on, const MachineTunnelOptions& options = {});

  // Queues `action` with `server_id` ("vip"/"free" when none was chosen). A connect while
  // this client's tunnel is up is a disconnect, as the big button is.
  void StartConnectWorker(int action, const std::string& server_id);
  // The state change of an outcome and what to show for it (the window's handler).
  ConnectReaction HandleConnectResult(const TaskResult& result);
  // The report of an unusable server that follows a -2 outcome.
  void ReportUnusableServer();
  // Stops this client's tunnel without asking the service (exit of the program), after the
  // queued jobs. With `drop_saved_settings` a restore that fails gives the saved settings up
  // and stops everything anyway (the user chose so).
  TeardownResult LocalTeardown(bool drop_saved_settings = false);
  // Writes the traffic so far into this client's connection record while its tunnel is up
  // (for `status` in another process); never after a teardown removed the record.
  void RecordTraffic(uint64_t up, uint64_t down);
  // The user's disconnect while no tunnel of ours runs: lifts a kill switch that a failed
  // connect (of this client or one that has ended) left holding, after the queued jobs.
  // False with *error when the helper refused; true when nothing held.
  bool LiftMachineBlock(std::string* error);
  // Blocks until no job runs or waits.
  void WaitForWorkers();
  // True while a job runs or waits.
  bool WorkersRunning();

  bool connected() const;
  bool tunnel_up() const;  // this client's tunnel runs (also after a refused disconnect)
  bool global_mode_on() const;
  bool machine_mode_on() const;        // the setting for the next connect
  bool machine_tunnel_running() const;  // this client's tunnel runs in whole-machine mode
  bool machine_block_holds() const;     // a kill switch of this client's connect holds (also after it failed)
  std::string current_protocol() const;
  std::string selected_node_key() const;
  const std::string& program_dir() const { return program_dir_; }
  CDesktopProxy& desktop() { return *desktop_; }

 private:
  struct Snapshot;
  Snapshot TakeSnapshot(int action, const std::string& server_id);
  void RunRequest(int action, const std::string& server_id);
  void BringUp(const CConnectParams& params, const Snapshot& snapshot);
  std::string SwitchDesktopProxy(int global_mode_off);
  // Whole-machine mode instead of the desktop proxy: resolves the server, starts the path,
  // then the machine tunnel. Fills the record's mode fields; false after posting a failure.
  bool BringUpMachineTunnel(CConnectParams params, const Snapshot& snapshot, ConnectionRecord& record);
  // The kill switch of a connect, before the service is asked; *pinned gets the service's
  // addresses for the request. Empty on success, else the text for the user.
  std::string BlockFromTheClick(const Snapshot& snapshot, std::string* pinned);
  // A connect that brought nothing up: the lock goes, a kill switch it set keeps holding.
  void AfterFailedConnect();
  TeardownResult StopTunnel(bool drop_saved_settings);
  void Post(int32_t code, const std::string& message = "");

  const std::string program_dir_;
  const std::string client_name_;
  ResultSink post_result_;
  std::unique_ptr<CDesktopProxy> desktop_;
  CTunnelLock lock_;  // used on the worker thread only
  CMachineTunnel machine_;  // used on the worker thread only
  std::vector<TcpEndpoint> service_endpoints_;  // worker thread only: what this connect's kill switch lets out

  std::mutex record_lock_;  // the record's removal against a traffic update from another thread
  mutable std::mutex state_lock_;
  bool connected_ = false;
  std::string selected_node_key_;
  std::string current_protocol_;  // "" while no tunnel of ours runs
  int global_mode_off_ = 0;
  bool machine_mode_ = false;
  MachineTunnelOptions machine_options_;
  bool machine_running_ = false;  // machine_ is up (for readers on other threads)
  bool machine_block_ = false;
  std::string session_md5_;
  std::string email_, password_, connect_url_;

  // Declared last: destroyed first, so queued jobs finish while everything above still lives.
  CSerialWorker worker_;
};

}  // namespace quorvex
