#include "control/update_check.h"

#include <json/value.h>

#include "common/confined_path.h"
#include "common/debug_output.h"
#include "common/files.h"
#include "common/md5.h"
#include "common/payload.h"
#include "common/user_dirs.h"
#include "service/json_util.h"

namespace quorvex {

UpdateCheckResult CheckForUpdate(const std::string& program_dir, const CRemoteConfig& config) {
  UpdateCheckResult result;
  result.package_installation = FileExists(program_dir + kPackageMarker);
  Json::Value document(Json::objectValue);
  // std::map keeps the listed paths in ascending order.
  for (const auto& [listed, expected] : config.windows) {
    const std::string local = ConfinedPath(program_dir, listed);
    if (local.empty()) {
      // A name that leaves the program folder must neither create folders outside it nor
      // reach the updater, which would write there.
      DebugOutput("update list: refused name " + listed + "\n");
      result.refused.push_back(listed);
      continue;
    }
    if (!result.package_installation) CreateFolders(FolderOf(local));
    const std::string computed = Md5FileHex(local);
    if (expected != computed) {
      result.update_pending = true;
      result.differing.push_back(listed);
      document[listed] = expected;
    }
  }
  if (result.package_installation) return result;
  document["downURL"] = config.downloadURL;
  // The updater reads this file as it finds it: it is replaced whole or not at all.
  result.written = WriteFileAtomic(program_dir + kUpdateDescriptionFile, EncryptPayload(StyledJson(document)), 0644);
  if (!result.written) DebugOutput("update check: update.json could not be written\n");
  return result;
}

}  // namespace quorvex
