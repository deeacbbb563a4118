#pragma once
// The record of a running `quorvex-cli connect` ("connection.json" beside "local.cfg"): which
// process holds the tunnel and where its proxies listen, for `status`, `restore-proxy` and a
// second `connect` of the same installation.

#include <string>

namespace quorvex::cli {

struct ConnectionRecord {
  int pid = 0;
  std::string protocol;
  std::string server_id;
  int http_port = 0;
  int socks_port = 0;
};

bool WriteConnectionRecord(const std::string& program_dir, const ConnectionRecord& record);
// False when there is no record or its process no longer runs (a stale record is removed).
bool ReadLiveConnectionRecord(const std::string& program_dir, ConnectionRecord& record);
void RemoveConnectionRecord(const std::string& program_dir);

}  // namespace quorvex::cli
