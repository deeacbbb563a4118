#pragma once
// The update check: the client's files hashed against the release's list, the differences
// written to "update.json" (sealed styled JSON: "downURL" plus one member per differing
// file, relative path -> expected MD5), which the updater reads.

#include <string>
#include <vector>

#include "service/remote_config.h"

namespace quorvex {

inline constexpr char kUpdateDescriptionFile[] = "update.json";

struct UpdateCheckResult {
  bool update_pending = false;
  // "update.json" is on the disk as this check wrote it; without it the updater has nothing to
  // work from (or an older description).
  bool written = false;
  std::vector<std::string> differing;  // relative paths as listed, ascending
  std::vector<std::string> refused;    // listed names that would leave the program folder
};

// Hashes every listed file of `program_dir` (creating the folder that is to hold it), and
// writes "update.json" on every check. A listed name that would lead out of `program_dir`
// is refused (common/confined_path.h). An expected MD5 is compared byte for byte with the
// 32 lowercase digits computed here; a missing file counts as different.
UpdateCheckResult CheckForUpdate(const std::string& program_dir, const CRemoteConfig& config);

}  // namespace quorvex
