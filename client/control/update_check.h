#pragma once
// The update check: the client's files hashed against the release's list, the differences
// written to "update.json" (sealed styled JSON: "downURL" plus one member per differing
// file, relative path -> expected MD5), which the updater reads.

#include <string>
#include <vector>

#include "service/remote_config.h"

namespace quorvex {

struct UpdateCheckResult {
  bool update_pending = false;
  std::vector<std::string> differing;  // relative paths as listed, ascending
  std::vector<std::string> refused;    // listed names that would leave the program folder
};

// Hashes every listed file of `program_dir` (creating the folder that is to hold it), and
// writes "update.json" on every check. An expected MD5 is compared byte for byte with the
// 32 lowercase digits computed here; a missing file counts as different.
UpdateCheckResult CheckForUpdate(const std::string& program_dir, const CRemoteConfig& config);

// A listed relative name as a path under the program folder ("\" and "/" both separate
// folders); false for an absolute name, an empty one or one with a ".." part.
bool ConfinedRelativePath(const std::string& listed, std::string& relative);

}  // namespace quorvex
