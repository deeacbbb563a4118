/*
 * Turns sealed configuration text into a CRemoteConfig and keeps the copy on disk current.
 * FetchRemoteConfig makes sure main.dat exists, reads it for this run, then works through the
 * mirrors named in that same configuration. Both paths put a downloaded file through
 * ReadRemoteConfig with a throwaway record before keeping it, so a file stays only if the client
 * can open it again.
 */
#include "service/remote_config.h"

#include "common/files.h"
#include "common/payload.h"
#include "service/http_client.h"
#include "service/json_util.h"

namespace quorvex {
namespace {

// Uses the real reader, so the check and the later read agree on what counts as valid; absent
// members are no error here either.
bool FileParses(const std::string& path) {
  CRemoteConfig scratch;
  return ReadRemoteConfig(ReadFileText(path), scratch);
}

}  // namespace

bool ReadRemoteConfig(const std::string& sealed, CRemoteConfig& config) {
  Json::Value document;
  if (!ParseJsonObject(DecryptPayload(sealed), document)) return false;
  CRemoteConfig read;
  read.loginURL = JsonText(document, "loginURL");
  read.regURL = JsonText(document, "regURL");
  read.connectURL = JsonText(document, "connectURL");
  read.forgetURL = JsonText(document, "forgetURL");
  read.payURL = JsonText(document, "payURL");
  read.helpURL = JsonText(document, "helpURL");
  read.chatURL = JsonText(document, "chatURL");
  read.downloadURL = JsonText(document, "downloadURL");
  // Entries that are not strings are skipped and the rest keep their order: ["a", 5, "b"] gives
  // the mirrors a and b.
  for (const Json::Value& mirror : JsonArrayMember(document, "mainURL")) {
    if (mirror.isString()) read.mainURL.push_back(mirror.asString());
  }
  const Json::Value& windows = JsonObjectMember(document, "windows");
  for (auto it = windows.begin(); it != windows.end(); ++it) {
    if (it->isString()) read.windows[it.name()] = it->asString();
  }
  config = std::move(read);
  return true;
}

RemoteConfigOutcome FetchRemoteConfig(const std::string& dir, const std::string& bootstrap_url, CRemoteConfig& config) {
  const std::string main_path = dir + "main.dat";
  const std::string temp_path = dir + "main.tmp";
  RemoteConfigOutcome outcome;

  // 1. First start: fetch the bootstrap file; keep it only when it parses.
  if (!FileExists(main_path)) {
    // FileParses runs only after a successful download. Either failure deletes the file, so the
    // existence test below sees it as missing and the next start fetches again.
    if (!CHttpClient::DownloadToFile(bootstrap_url, main_path) || !FileParses(main_path)) DeleteFileAt(main_path);
  }
  // 2. Still nothing: the client closes.
  if (!FileExists(main_path)) {
    outcome.exit = true;
    return outcome;
  }
  // 3. The configuration of this run; an unparsable file leaves the record as it was.
  ReadRemoteConfig(ReadFileText(main_path), config);

  // 4. Refresh from the mirrors; takes effect at the next start.
  bool success = true;
  // With an empty list the loop does not run, success stays true and the outcome is code 1.
  const std::vector<std::string> mirrors = config.mainURL;
  for (const std::string& mirror : mirrors) {
    success = CHttpClient::DownloadToFile(mirror, temp_path);
    if (success && FileParses(temp_path)) {
      // Mirrors download to main.tmp, so main.dat is overwritten only by text that has already
      // parsed; the first such mirror ends the loop.
      CopyFileOver(temp_path, main_path);
      DeleteFileAt(temp_path);
      break;
    }
    DeleteFileAt(temp_path);
  }

  // 5. The record for UM_REMOTE_CONFIG_DONE.
  outcome.result = std::make_unique<TaskResult>();
  if (success) {
    outcome.result->code = 1;
  } else {
    // The code stays at the -1 that a new TaskResult starts with.
    outcome.result->message = kRefreshFailureText;
  }
  return outcome;
}

}  // namespace quorvex
