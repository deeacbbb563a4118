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
  // A package installation: its folder is the package manager's, so nothing was written and
  // the update comes from the package manager, never from the updater.
  bool package_installation = false;
};

// What a package installation tells the user when a new release is out.
inline constexpr char kPackageUpdateText[] =
    "A new version of Quorvex is available. Install it with your package manager (for example: sudo apt update && "
    "sudo apt upgrade).";

// Hashes every listed file of `program_dir` (creating the folder that is to hold it), and
// writes "update.json" on every check. A package installation (common/user_dirs.h) is only
// compared: no folder is made and nothing is written. A listed name that would lead out of `program_dir`
// is refused (common/confined_path.h). An expected MD5 is compared byte for byte with the
// 32 lowercase digits computed here; a missing file counts as different.
UpdateCheckResult CheckForUpdate(const std::string& program_dir, const CRemoteConfig& config);

}  // namespace quorvex
