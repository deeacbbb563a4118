/*
 * Picks the folder for a user's files: the program's own folder unless the package marker exists
 * there, otherwise a subfolder of the XDG base folder, with an empty string as the failure result.
 */
#include "common/user_dirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "common/files.h"

namespace quorvex {
namespace {

constexpr char kFolderName[] = "quorvex/";

struct BaseFolder {
  const char* variable;
  const char* default_below_home;
};

BaseFolder BaseFolderOf(UserFiles kind) {
  switch (kind) {
    case UserFiles::kConfig:
      return {"XDG_CONFIG_HOME", ".config"};
    case UserFiles::kState:
      return {"XDG_STATE_HOME", ".local/state"};
    case UserFiles::kCache:
      break;
  }
  return {"XDG_CACHE_HOME", ".cache"};
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // A relative or empty HOME is passed over for the password database entry, which must be
  // absolute too.
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/' ? entry->pw_dir : "";
}

}  // namespace

std::string XdgBaseFolder(UserFiles kind) {
  const BaseFolder base = BaseFolderOf(kind);
  const char* chosen = std::getenv(base.variable);
  std::string folder;
  // As the XDG specification asks, a relative path counts as unset.
  if (chosen != nullptr && chosen[0] == '/') {
    folder = chosen;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return "";
    folder = home + "/" + base.default_below_home;
  }
  // back() needs a non-empty string, which both branches guarantee; "/data" and "/data/" both end
  // up as "/data/".
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string UserDataDirOf(const std::string& program_dir, UserFiles kind) {
  if (!FileExists(program_dir + kPackageMarker)) return program_dir;
  std::string folder = XdgBaseFolder(kind);
  if (folder.empty()) return "";
  folder += kFolderName;
  // An existing folder keeps the permissions it has; mode 0700 is set only on creation.
  if (!FolderExists(folder)) {
    // The base folder as usual; our own folder readable by its user alone (account, proxy record).
    if (!CreateFolders(folder)) return "";
    ::chmod(folder.c_str(), 0700);
  }
  return folder;
}

std::string UserDataDir(UserFiles kind) { return UserDataDirOf(ExecutableDir(), kind); }

}  // namespace quorvex
