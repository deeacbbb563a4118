#include "update_worker.h"

#include <vector>

#include "client_launch.h"
#include "common/confined_path.h"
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

struct FetchedFile {
  std::string name;    // as listed, for diagnostics
  std::string staged;  // checked download in the staging area
  std::string target;  // where it goes in the client's folder
};

// One file into the staging area, checked against its MD5. False when it cannot be used.
bool Fetch(const UpdateFolders& folders, const std::string& base, const UpdateEntry& entry, int index, UpdateSink& sink,
           const std::stop_token& stop, FetchedFile& fetched) {
  fetched.name = entry.name;
  fetched.staged = ConfinedPath(folders.staging, entry.name);
  fetched.target = ConfinedPath(folders.client, entry.name);
  if (!entry.valid || fetched.staged.empty() || fetched.target.empty()) {
    DebugOutput("update: refused \"" + entry.name + "\" (outside the client's folder or no hash)\n");
    return false;
  }
  int last_percent = -1;
  const auto progress = [&](std::int64_t total, std::int64_t received) {
    if (total > 0) {
      const int percent = static_cast<int>(received * 100 / total);
      if (percent != last_percent) sink.OnProgress(percent, index);
      last_percent = percent;
    }
    return !stop.stop_requested();
  };
  const bool downloaded =
      CHttpClient::DownloadToFile(DownloadUrl(base, NormaliseRelativeName(entry.name)), fetched.staged, progress);
  if (!downloaded) {
    DebugOutput("update: download of \"" + entry.name + "\" failed\n");
    return false;
  }
  if (Md5FileHex(fetched.staged) != entry.md5) {
    DebugOutput("update: \"" + entry.name + "\" does not match its MD5\n");
    return false;
  }
  return true;
}

// Every file downloaded and checked first, then all installed as one change: a file that
// fails leaves the whole folder as it was.
int FetchAndInstall(const UpdateFolders& folders, const UpdateDescription& description, UpdateSink& sink,
                    const std::stop_token& stop) {
  std::vector<FetchedFile> fetched(description.files.size());
  for (size_t i = 0; i < description.files.size(); ++i) {
    if (stop.stop_requested()) return 0;
    if (!Fetch(folders, description.base, description.files[i], static_cast<int>(i) + 1, sink, stop, fetched[i])) {
      DebugOutput("update: nothing is installed\n");
      return 0;
    }
  }
  CInstallation installation;
  for (const FetchedFile& file : fetched) {
    if (!installation.Add(file.staged, file.target)) {
      DebugOutput("update: \"" + file.name +
                  "\" could not be written into the client's folder; nothing is installed\n");
      return 0;
    }
  }
  if (stop.stop_requested() || !installation.Commit()) return 0;
  return static_cast<int>(fetched.size());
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
    result.installed = FetchAndInstall(folders, description, sink, stop);
  }
  HttpGlobalCleanup();
  if (stop.stop_requested()) {
    result.stopped = true;
    return result;
  }
  // Also after a failed update: the client's folder holds the old release, whole.
  result.client_started = StartDetached(folders.client + kClientProgram);
  if (!result.client_started) DebugOutput("update: the client could not be started\n");
  sink.OnFinished(result);
  return result;
}

}  // namespace quorvex::update
