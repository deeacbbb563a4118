#pragma once
// Where each user's own files live. A folder installation (the demo, a portable copy) keeps
// them beside the programs, as it always has, so the folder updater and the demo keep
// working. The Debian package installs the marker file "package-installation" beside its
// programs; then every per-user file goes under that user's XDG base folders, so two users
// of one installation share nothing and nothing is written into the root-owned program
// folder.

#include <string>

namespace quorvex {

enum class UserFiles {
  kConfig,  // the account and settings: "local.cfg"
  kState,   // what must outlive a crash: the saved desktop proxy, the connection record
  kCache,   // what can be fetched again: "main.dat", "cache/"
};

// The user's XDG base folder for files of `kind`, with a trailing "/": $XDG_CONFIG_HOME,
// $XDG_STATE_HOME or $XDG_CACHE_HOME when set to an absolute path (a relative one is ignored,
// as every XDG program does), else ~/.config, ~/.local/state or ~/.cache. Empty without a
// home folder. Other programs' files live there too (Plasma's kioslaverc).
std::string XdgBaseFolder(UserFiles kind);

// The marker's name in the program folder.
inline constexpr char kPackageMarker[] = "package-installation";

// The folder for files of `kind`, with a trailing "/": the executable directory for a folder
// installation; for a package installation $XDG_CONFIG_HOME, $XDG_STATE_HOME or
// $XDG_CACHE_HOME (default ~/.config, ~/.local/state, ~/.cache; a relative setting is
// ignored, as the XDG base directory rules say) + "quorvex/", created with mode 0700 when
// missing. Empty when a package installation finds no home folder.
std::string UserDataDir(UserFiles kind);
// The same for the installation in `program_dir` (with a trailing "/").
std::string UserDataDirOf(const std::string& program_dir, UserFiles kind);

}  // namespace quorvex
