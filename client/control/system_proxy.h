#pragma once
// The user's own desktop proxy settings are saved to a file beside "local.cfg" before a
// connect first changes them, and put back exactly from it by every teardown. A client
// that was killed while connected leaves the file behind; the next start puts the user's
// settings back from it. Without this, a killed client would leave the desktop pointing at
// a proxy port that nothing listens on.

#include <string>

#include "sysproxy/desktop_proxy.h"

namespace quorvex {

inline constexpr char kSavedProxyFile[] = "proxy-saved.json";

// Saves the current settings (with this process as the owner) unless a saved file exists
// already: then the settings in it are the user's own ones (the desktop may already point at
// us) and are kept, only the owner changes. True when a saved file exists afterwards, and
// on a desktop whose settings are not managed (nothing to save there).
bool SaveUserProxySettings(CDesktopProxy& desktop, const std::string& program_dir);

// Writes the saved settings back and deletes the file, when this process saved them; does
// nothing without a saved file or for a file another running client owns. True when
// settings were restored.
bool ResetSystemProxy(CDesktopProxy& desktop, const std::string& program_dir);
// True when a saved record of the user's settings exists (whoever owns it).
bool HasSavedProxySettings(const std::string& program_dir);
// Deletes the record without writing it back: the user chose to give up their saved
// settings after a restore that keeps failing.
void DropSavedProxySettings(const std::string& program_dir);

// At start: when a saved file is left by a client that no longer runs, restores it.
// A file owned by another running client of this folder is left alone. True when settings
// were restored.
bool RestoreLeftoverProxySettings(CDesktopProxy& desktop, const std::string& program_dir);

// True when `pid` is a running program of `program_dir` (the window client or the
// command-line client of this installation).
bool ClientOfFolderRunning(int pid, const std::string& program_dir);

// The pid of the running client of this folder that owns the saved file, or 0.
int SavedProxyOwner(const std::string& program_dir);

}  // namespace quorvex
