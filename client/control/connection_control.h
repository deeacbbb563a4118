#pragma once
// Connection control: the one interface through which the window client and the
// command-line client switch the tunnel. Every switch asks the service first (the connection
// request); only a successful answer starts or stops anything here. The outcome of a worker
// reaches the caller as a TaskResult through `post_result` (the window posts it as
// UM_CONNECT_RESULT), with the codes:
//    1 tunnel up   2 tunnel down after a disconnect   0 the service refused (its text)
//   -1 network failure or status -1 (its text or empty)   -2 the chosen server cannot be used

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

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
};

inline constexpr char kUnusableServerText[] = "The selected node is not available,please re-select";
inline constexpr char kVpnOffText[] = "VPN is Off";

// What the caller shows for one outcome.
struct ConnectReaction {
  bool show_message = false;  // a message box with `message` and the button "OK"
  std::string message;
  bool report_unusable = false;  // after the box: ReportUnusableServer()
};

class CConnectionControl {
 public:
  using ResultSink = std::function<void(std::unique_ptr<TaskResult>)>;

  // `program_dir` is the executable directory (with "/"), where the engine, the PAC file
  // and "quorproxy/" are. `desktop` switches and restores the desktop proxy settings.
  CConnectionControl(std::string program_dir, ResultSink post_result, std::unique_ptr<CDesktopProxy> desktop);
  ~CConnectionControl();  // waits for running workers
  CConnectionControl(const CConnectionControl&) = delete;
  CConnectionControl& operator=(const CConnectionControl&) = delete;

  // The account that sends the connection requests, and where they go.
  void SetAccount(const std::string& email, const std::string& password);
  void SetConnectUrl(const std::string& url);
  // Global Mode on (the default): all traffic through the tunnel; off: as the PAC file
  // directs. While a tunnel is up the desktop setting changes at once.
  void SetGlobalMode(bool on);

  // Starts a worker thread for `action` with `server_id` ("vip"/"free" when none was chosen).
  void StartConnectWorker(int action, const std::string& server_id);
  // The state change of an outcome and what to show for it (the window's handler).
  ConnectReaction HandleConnectResult(const TaskResult& result);
  // The report of an unusable server that follows a -2 outcome.
  void ReportUnusableServer();
  // Stops the running tunnel without asking the service (exit of the program).
  void LocalTeardown();
  // Blocks until no worker or tunnel test runs.
  void WaitForWorkers();
  // True while a worker or a tunnel test runs.
  bool WorkersRunning();

  bool connected() const;
  bool global_mode_on() const;
  std::string current_protocol() const;
  std::string selected_node_key() const;
  const std::string& program_dir() const { return program_dir_; }
  CDesktopProxy& desktop() { return *desktop_; }

 private:
  struct Snapshot;
  Snapshot TakeSnapshot(int action, const std::string& server_id);
  void ConnectWorker(Snapshot snapshot);
  void ShadowsocksPath(const CConnectParams& params, int global_mode_off);
  void VmessPath(const CConnectParams& params, int global_mode_off);
  void TunnelTest();
  void StopTunnel(const std::string& protocol);
  void SwitchDesktopProxy(int global_mode_off);
  void Post(int32_t code, const std::string& message = "");
  void RunWorker(std::function<void()> work);

  const std::string program_dir_;
  ResultSink post_result_;
  std::unique_ptr<CDesktopProxy> desktop_;

  mutable std::mutex state_lock_;
  bool connected_ = false;
  std::string selected_node_key_;
  std::string current_protocol_;
  int global_mode_off_ = 0;
  std::string session_md5_;
  std::string email_, password_, connect_url_;

  std::mutex workers_lock_;
  std::condition_variable workers_done_;
  int running_workers_ = 0;
};

}  // namespace quorvex
