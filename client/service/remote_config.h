#pragma once
// Remote configuration: "main.dat" beside the program (sealed JSON), fetched from
// the bootstrap location when missing, then refreshed from its mirror list at every start.
// The bootstrap URL is a build setting, overridden by QUORVEX_BOOTSTRAP_URL (settings.h).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "service/service_records.h"

namespace quorvex {

struct CRemoteConfig {
  std::string loginURL;
  std::string regURL;
  std::string connectURL;
  std::string forgetURL;
  std::string payURL;
  std::string helpURL;
  std::string chatURL;
  std::vector<std::string> mainURL;            // mirrors of "main.dat", tried in order
  std::map<std::string, std::string> windows;  // relative path -> expected MD5
  std::string downloadURL;
};

// Opens a sealed "main.dat" text and fills `config` (mirror list and hash map replaced
// whole, absent members empty); false, with `config` untouched, when it does not parse.
bool ReadRemoteConfig(const std::string& sealed, CRemoteConfig& config);

inline constexpr char kRefreshFailureText[] = "Check the network, please open it again!";

struct RemoteConfigOutcome {
  // True: there is no "main.dat" and none could be fetched; the client closes
  // (UM_EXIT_CLIENT) without a message.
  bool exit = false;
  // Otherwise the record for UM_REMOTE_CONFIG_DONE: code 1, or -1 with kRefreshFailureText.
  std::unique_ptr<TaskResult> result;
};

// Steps 1 to 5 of FetchRemoteConfig in the folder `dir` (with a trailing "/"): `config`
// receives the configuration of this run (read in step 3). The caller posts the outcome and
// then runs RestoreSession (step 6).
RemoteConfigOutcome FetchRemoteConfig(const std::string& dir, const std::string& bootstrap_url, CRemoteConfig& config);

}  // namespace quorvex
