#include "update_worker.h"

#include "client_launch.h"
#include "common/debug_output.h"
#include "common/files.h"
#include "common/md5.h"
#include "file_install.h"
#include "service/http_client.h"
#include "update_description.h"
#include "update_names.h"

namespace quorvex::update {
namespace {

constexpr char kDescriptionFile[] = "update.json";
constexpr char kClientProgram[] = "quorvex";

// One file: download into staging, check, install. False when it stays as it was.
bool UpdateOne(const UpdateFolders& folders, const std::string& base, const UpdateEntry& entry, int index,
               UpdateSink& sink, const std::stop_token& stop) {
  const std::string name = NormaliseName(entry.name);
  const std::string staging = name.empty() ? std::string() : ConfinedPath(folders.staging, name);
  const std::string target = name.empty() ? std::string() : ConfinedPath(folders.client, name);
  if (!entry.valid || staging.empty() || target.empty()) {
    DebugOutput("update: refused \"" + entry.name + "\" (outside the client's folder or no hash)\n");
    return false;
  }
  int last_percent = -1;
  const bool downloaded =
      CHttpClient::DownloadToFile(DownloadUrl(base, name), staging, [&](std::int64_t total, std::int64_t received) {
        if (total > 0) {
          const int percent = static_cast<int>(received * 100 / total);
          if (percent != last_percent) sink.OnProgress(percent, index);
          last_percent = percent;
        }
        return !stop.stop_requested();
      });
  if (!downloaded) {
    DebugOutput("update: download of \"" + entry.name + "\" failed\n");
    return false;
  }
  if (Md5FileHex(staging) != entry.md5) {
    DebugOutput("update: \"" + entry.name + "\" does not match its MD5\n");
    return false;
  }
  const std::string folder = FolderOf(target);
  if (!folder.empty() && !CreateFolders(folder)) return false;
  if (!InstallFile(staging, target)) {
    DebugOutput("update: \"" + entry.name + "\" could not be installed\n");
    return false;
  }
  return true;
}

}  // namespace

UpdateResult RunUpdate(const UpdateFolders& folders, UpdateSink& sink, std::stop_token stop) {
  UpdateResult result;
  HttpGlobalInit();
  const std::string sealed = ReadFileText(folders.client + kDescriptionFile);
  const UpdateDescription description = ReadUpdateDescription(sealed);
  if (description.valid) {
    result.files = static_cast<int>(description.files.size());
    sink.OnFileCount(result.files);
    int index = 1;
    for (const UpdateEntry& entry : description.files) {
      if (stop.stop_requested()) break;
      if (UpdateOne(folders, description.base, entry, index, sink, stop)) ++result.installed;
      ++index;
    }
  }
  HttpGlobalCleanup();
  if (stop.stop_requested()) {
    result.stopped = true;
    return result;
  }
  result.client_started = StartDetached(folders.client + kClientProgram);
  if (!result.client_started) DebugOutput("update: the client could not be started\n");
  sink.OnFinished(result);
  return result;
}

}  // namespace quorvex::update
