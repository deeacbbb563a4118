/*
 * Stores the record of a running connect as a small JSON object and reads it back. A reader gets a
 * record only while the process named in it still runs for the same program folder; otherwise the
 * file is deleted during the read, so a leftover of a killed client clears itself.
 */
#include "connection_record.h"

#include <json/value.h>

#include "common/files.h"
#include "control/system_proxy.h"
#include "service/json_util.h"

namespace quorvex::cli {
namespace {

std::string RecordPath(const std::string& program_dir) { return program_dir + "connection.json"; }

}  // namespace

bool WriteConnectionRecord(const std::string& program_dir, const ConnectionRecord& record) {
  Json::Value document(Json::objectValue);
  document["pid"] = record.pid;
  document["protocol"] = record.protocol;
  document["server"] = record.server_id;
  document["http_port"] = record.http_port;
  document["socks_port"] = record.socks_port;
  // Mode 0600 lets only the owning user read or change the file.
  return WriteFileText(RecordPath(program_dir), StyledJson(document), 0600) == 1;
}

bool ReadLiveConnectionRecord(const std::string& program_dir, ConnectionRecord& record) {
  Json::Value document;
  if (!ParseJsonObject(ReadFileText(RecordPath(program_dir)), document)) return false;
  // Fields are gathered in a local copy, so the caller's record stays untouched when the answer is
  // false.
  ConnectionRecord read;
  read.pid = static_cast<int>(JsonInteger(document, "pid"));
  read.protocol = JsonText(document, "protocol");
  read.server_id = JsonText(document, "server");
  read.http_port = static_cast<int>(JsonInteger(document, "http_port"));
  read.socks_port = static_cast<int>(JsonInteger(document, "socks_port"));
  if (!ClientOfFolderRunning(read.pid, program_dir)) {
    RemoveConnectionRecord(program_dir);
    return false;
  }
  record = read;
  return true;
}

void RemoveConnectionRecord(const std::string& program_dir) { DeleteFileAt(RecordPath(program_dir)); }

}  // namespace quorvex::cli
