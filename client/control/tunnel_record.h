#pragma once
// One installation has one tunnel at a time, whichever client (the window or quorvex-cli)
// switched it on. Two files beside "local.cfg" say who holds it:
//   "tunnel.lock"     locked (flock) by the client from the start of a connect until its
//                     tunnel is down; the kernel releases it when that client ends in any way,
//                     so a lock that can be taken proves nobody holds the tunnel;
//   "connection.json" what runs while the tunnel is up: the holder's pid, protocol, server,
//                     mode ("global", "pac" or "machine"), whether a kill switch holds and ports, for `status`, the other client's display and a second
//                     connect of the same installation.
// Nothing that one client owns (saved desktop settings, the core, the record) is touched by
// another's start-up, exit or clean-up while the lock is held.

#include <cstdint>
#include <string>

namespace quorvex {

// Where this user's tunnel state of the installation in `program_dir` lives (the lock, the
// record, the saved desktop settings, the core's run folder): beside the programs for a
// folder installation, under $XDG_STATE_HOME/quorvex/ for the package (its program folder is
// root's). With a trailing "/".
std::string TunnelStateDir(const std::string& program_dir);

struct ConnectionRecord {
  int pid = 0;
  std::string client;  // "quorvex" or "quorvex-cli"
  std::string protocol;
  std::string server_id;
  bool global_mode = true;
  bool machine_mode = false;  // whole-machine mode: the desktop proxy was left alone
  bool block_holds = false;   // ... with its kill switch on
  int http_port = 0;
  int socks_port = 0;
  // Bytes relayed so far, as the holder last wrote them (for another process's status).
  uint64_t traffic_up = 0;
  uint64_t traffic_down = 0;
};

bool WriteConnectionRecord(const std::string& program_dir, const ConnectionRecord& record);
// False when there is no record or its process no longer runs (a stale record is removed).
bool ReadLiveConnectionRecord(const std::string& program_dir, ConnectionRecord& record);
void RemoveConnectionRecord(const std::string& program_dir);
// Writes the traffic so far into this process's own live record (for `status` in another
// process); nothing when the record is another's or missing.
void UpdateRecordTraffic(const std::string& program_dir, uint64_t up, uint64_t down);
// "Global Mode (all traffic)" or "PAC mode (bak.pac decides)".
std::string ModeText(bool global_mode);
// The record's mode: one of the above or kMachineModeText.
std::string ModeText(const ConnectionRecord& record);
inline constexpr char kMachineModeText[] = "Whole-machine mode (every program)";

// The installation's tunnel lock, held by this process while it owns the tunnel.
class CTunnelLock {
 public:
  explicit CTunnelLock(std::string program_dir);
  ~CTunnelLock();
  CTunnelLock(const CTunnelLock&) = delete;
  CTunnelLock& operator=(const CTunnelLock&) = delete;
  // True when this process holds the lock afterwards (taken now or earlier); false while
  // another process holds it or the lock file cannot be opened.
  bool TryAcquire();
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  std::string path_;
  int fd_ = -1;
};

// Asks the client named by the live record (not this process) to switch its tunnel off, as
// a desktop session that ends would (SIGTERM). False when there is none or it cannot be asked.
bool AskHolderToDisconnect(const std::string& program_dir);

// True while another process of this machine holds the installation's tunnel lock.
bool TunnelHeldElsewhere(const std::string& program_dir);

}  // namespace quorvex
