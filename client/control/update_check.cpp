#include "control/update_check.h"

#include <json/value.h>

#include "common/debug_output.h"
#include "common/files.h"
#include "common/md5.h"
#include "common/payload.h"
#include "service/json_util.h"

namespace quorvex {

bool ConfinedRelativePath(const std::string& listed, std::string& relative) {
  std::string path = listed;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || path[0] == '/') return false;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (part == "..") return false;
    start = end + 1;
  }
  if (path.back() == '/') return false;  // a folder, not a file
  relative = path;
  return true;
}

UpdateCheckResult CheckForUpdate(const std::string& program_dir, const CRemoteConfig& config) {
  UpdateCheckResult result;
  Json::Value document(Json::objectValue);
  // std::map keeps the listed paths in ascending order.
  for (const auto& [listed, expected] : config.windows) {
    std::string relative;
    if (!ConfinedRelativePath(listed, relative)) {
      // A name that leaves the program folder must neither create folders outside it nor
      // reach the updater, which would write there.
      DebugOutput("update list: refused name " + listed + "\n");
      result.refused.push_back(listed);
      continue;
    }
    const std::string local = program_dir + relative;
    CreateFolders(FolderOf(local));
    const std::string computed = Md5FileHex(local);
    if (expected != computed) {
      result.update_pending = true;
      result.differing.push_back(listed);
      document[listed] = expected;
    }
  }
  document["downURL"] = config.downloadURL;
  WriteFileText(program_dir + "update.json", EncryptPayload(StyledJson(document)));
  return result;
}

}  // namespace quorvex
