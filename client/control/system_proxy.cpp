/*
 * Keeps the user's desktop proxy settings in a JSON record together with the pid of the client
 * that owns them. Saving creates the record or takes over an existing one; restoring writes the
 * settings to the desktop and then deletes it. Before restoring, the owner's pid is checked
 * against running programs, so a live client's record is left alone. The file is the only state
 * shared between clients.
 */
#include "control/system_proxy.h"

#include <json/value.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "common/debug_output.h"
#include "common/files.h"
#include "control/tunnel_record.h"
#include "service/json_util.h"

namespace quorvex {
namespace {

std::string SavedPath(const std::string& program_dir) { return TunnelStateDir(program_dir) + kSavedProxyFile; }

struct SavedProxy {
  int owner = 0;
  std::string settings;  // SerializeProxySettings text
};

// Succeeds only if the settings text parses as well, so callers can rely on it being restorable.
bool ReadSaved(const std::string& program_dir, SavedProxy& saved) {
  Json::Value document;
  if (!ParseJsonObject(ReadFileText(SavedPath(program_dir)), document)) return false;
  saved.owner = static_cast<int>(JsonInteger(document, "owner"));
  saved.settings = JsonText(document, "settings");
  DesktopProxySettings check;
  return ParseProxySettings(saved.settings, check);
}

bool WriteSaved(const std::string& program_dir, const SavedProxy& saved) {
  Json::Value document(Json::objectValue);
  document["owner"] = saved.owner;
  document["settings"] = saved.settings;
  // Replaced whole: a record that does not parse is dropped at the next start, and the user's
  // own settings with it.
  return WriteFileAtomic(SavedPath(program_dir), StyledJson(document), 0600);
}

}  // namespace

bool ClientOfFolderRunning(int pid, const std::string& program_dir) {
  if (pid <= 0) return false;
  // Signal 0 only tests for existence. EPERM means the process exists but belongs to another user.
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
  char target[PATH_MAX] = {};
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
  if (length <= 0) return false;
  // A pid can be reused by an unrelated program after the owner died, so the executable's folder
  // has to match too.
  return FolderOf(std::string(target, static_cast<size_t>(length))) == program_dir;
}

namespace {

// Expects a record accepted by ReadSaved, which is why the parse result is not checked again.
bool Restore(CDesktopProxy& desktop, const std::string& program_dir, const SavedProxy& saved) {
  DesktopProxySettings settings;
  ParseProxySettings(saved.settings, settings);
  if (!desktop.Write(settings)) {
    DebugOutput("the desktop proxy settings could not be restored; keeping " + SavedPath(program_dir) + "\n");
    return false;
  }
  // Deleted only after the desktop accepted the settings; a failed write keeps the record for
  // another attempt.
  DeleteFileAt(SavedPath(program_dir));
  return true;
}

}  // namespace

bool SaveUserProxySettings(CDesktopProxy& desktop, const std::string& program_dir) {
  // Settings that a connect does not change need no saving.
  if (!desktop.Managed()) return true;
  SavedProxy saved;
  // The desktop is not read in this case: it may already point at our proxy, and saving that would
  // lose the user's own values.
  if (ReadSaved(program_dir, saved)) {
    saved.owner = getpid();
    return WriteSaved(program_dir, saved);
  }
  DesktopProxySettings current;
  if (!desktop.Read(current)) return false;
  saved.owner = getpid();
  saved.settings = SerializeProxySettings(current);
  return WriteSaved(program_dir, saved);
}

bool ResetSystemProxy(CDesktopProxy& desktop, const std::string& program_dir) {
  SavedProxy saved;
  if (!ReadSaved(program_dir, saved)) return false;
  // Another client's record is its own to put back.
  if (saved.owner != getpid() && ClientOfFolderRunning(saved.owner, program_dir)) return false;
  return Restore(desktop, program_dir, saved);
}

// Tests for the file alone, so a record that cannot be parsed counts here, although
// ResetSystemProxy would restore nothing from it.
bool HasSavedProxySettings(const std::string& program_dir) { return PathExists(SavedPath(program_dir)); }

void DropSavedProxySettings(const std::string& program_dir) { DeleteFileAt(SavedPath(program_dir)); }

bool RestoreLeftoverProxySettings(CDesktopProxy& desktop, const std::string& program_dir) {
  SavedProxy saved;
  if (!ReadSaved(program_dir, saved)) {
    DeleteFileAt(SavedPath(program_dir));  // an unreadable record holds nothing to restore
    return false;
  }
  // Our own pid is exempt, since this process is itself a running client of the folder and would
  // otherwise block its own restore.
  if (saved.owner != getpid() && ClientOfFolderRunning(saved.owner, program_dir)) return false;
  return Restore(desktop, program_dir, saved);
}

int SavedProxyOwner(const std::string& program_dir) {
  SavedProxy saved;
  if (!ReadSaved(program_dir, saved)) return 0;
  return ClientOfFolderRunning(saved.owner, program_dir) ? saved.owner : 0;
}

}  // namespace quorvex
