/*
 * Lets separate client processes agree on who runs the tunnel: a flock on one file marks the
 * owner, and a JSON record in another describes the connection. Traffic updates and disconnect
 * requests both go through ReadLiveConnectionRecord, so they act only on a record whose process
 * was just found running. A CTunnelLock owns the lock through its open descriptor, while
 * TunnelHeldElsewhere probes the same file through a descriptor of its own. Writing a record does
 * not check the lock; that order is left to the caller.
 */
#include "control/tunnel_record.h"

#include <fcntl.h>
#include <json/value.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "common/files.h"
#include "common/user_dirs.h"
#include "control/system_proxy.h"
#include "service/json_util.h"

namespace quorvex {
namespace {

std::string RecordPath(const std::string& program_dir) { return TunnelStateDir(program_dir) + "connection.json"; }
std::string LockPath(const std::string& program_dir) { return TunnelStateDir(program_dir) + "tunnel.lock"; }

}  // namespace

std::string TunnelStateDir(const std::string& program_dir) {
  const std::string state = UserDataDirOf(program_dir, UserFiles::kState);
  // Without a home folder the package's state has nowhere of its own: the writes beside the
  // programs then fail and say so.
  return state.empty() ? program_dir : state;
}

bool WriteConnectionRecord(const std::string& program_dir, const ConnectionRecord& record) {
  Json::Value document(Json::objectValue);
  document["pid"] = record.pid;
  document["client"] = record.client;
  document["protocol"] = record.protocol;
  document["server"] = record.server_id;
  // Whole-machine mode wins over the global flag, so a record with both set is written as
  // "machine".
  document["mode"] = record.machine_mode ? "machine" : record.global_mode ? "global" : "pac";
  document["block_holds"] = record.block_holds;
  document["http_port"] = record.http_port;
  document["socks_port"] = record.socks_port;
  document["traffic_up"] = Json::UInt64(record.traffic_up);
  document["traffic_down"] = Json::UInt64(record.traffic_down);
  return WriteFileText(RecordPath(program_dir), StyledJson(document), 0600) == 1;
}

// Fills a local record and assigns it only at the end, so the caller's record is unchanged
// whenever this returns false.
bool ReadLiveConnectionRecord(const std::string& program_dir, ConnectionRecord& record) {
  Json::Value document;
  if (!ParseJsonObject(ReadFileText(RecordPath(program_dir)), document)) return false;
  ConnectionRecord read;
  read.pid = static_cast<int>(JsonInteger(document, "pid"));
  read.client = JsonText(document, "client");
  read.protocol = JsonText(document, "protocol");
  read.server_id = JsonText(document, "server");
  // Every mode text but "pac" sets this flag, so a "machine" record comes back with both flags
  // true even if global_mode was false when it was written.
  read.global_mode = JsonText(document, "mode") != "pac";
  read.machine_mode = JsonText(document, "mode") == "machine";
  read.block_holds = JsonFlag(document, "block_holds");
  read.http_port = static_cast<int>(JsonInteger(document, "http_port"));
  read.socks_port = static_cast<int>(JsonInteger(document, "socks_port"));
  // Clamped before the cast: a stored -1 would otherwise turn into 18446744073709551615 bytes.
  read.traffic_up = static_cast<uint64_t>(std::max<int64_t>(0, JsonInteger(document, "traffic_up")));
  read.traffic_down = static_cast<uint64_t>(std::max<int64_t>(0, JsonInteger(document, "traffic_down")));
  if (!ClientOfFolderRunning(read.pid, program_dir)) {
    RemoveConnectionRecord(program_dir);
    return false;
  }
  if (read.client.empty()) read.client = "quorvex-cli";  // records of earlier versions
  record = read;
  return true;
}

void RemoveConnectionRecord(const std::string& program_dir) { DeleteFileAt(RecordPath(program_dir)); }

// The counts are totals that replace the stored ones, not amounts to add. Writing back the record
// just read keeps its other fields.
void UpdateRecordTraffic(const std::string& program_dir, uint64_t up, uint64_t down) {
  ConnectionRecord record;
  if (!ReadLiveConnectionRecord(program_dir, record) || record.pid != static_cast<int>(getpid())) return;
  record.traffic_up = up;
  record.traffic_down = down;
  WriteConnectionRecord(program_dir, record);
}

std::string ModeText(bool global_mode) {
  return global_mode ? "Global Mode (all traffic)" : "PAC mode (bak.pac decides)";
}

std::string ModeText(const ConnectionRecord& record) {
  return record.machine_mode ? kMachineModeText : ModeText(record.global_mode);
}

CTunnelLock::CTunnelLock(std::string program_dir) : path_(LockPath(program_dir)) {}

CTunnelLock::~CTunnelLock() { Release(); }

bool CTunnelLock::TryAcquire() {
  // A second open would conflict with the lock this object already holds, so a repeated call has
  // to stop here.
  if (fd_ >= 0) return true;
  // Close-on-exec: privoxy and the core must not keep the lock after this client has ended.
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void CTunnelLock::Release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  // Marks the lock as gone, so the destructor after an explicit Release does not close a
  // descriptor number that may since belong to another file.
  fd_ = -1;
}

bool AskHolderToDisconnect(const std::string& program_dir) {
  ConnectionRecord running;
  if (!ReadLiveConnectionRecord(program_dir, running) || running.pid == ::getpid()) return false;
  // True means the signal was sent, not that the tunnel is down yet.
  return ::kill(running.pid, SIGTERM) == 0;
}

bool TunnelHeldElsewhere(const std::string& program_dir) {
  const std::string path = LockPath(program_dir);
  // Without O_CREAT, asking leaves no lock file behind.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // never locked on this installation
  // flock locks belong to the open file: a second open in this process conflicts with our own
  // lock too, so a holder in this process also reads as held; callers ask only when they hold
  // nothing themselves.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

}  // namespace quorvex
