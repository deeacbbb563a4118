/*
 * Switches the client's start at login on or off through a desktop entry in the user's autostart
 * folder. SetStartAtLogin builds the entry text, writes or deletes the file, and then stores the
 * choice in the settings. AutostartEnabled does not consult those settings: it reads the entry
 * itself, so a change made by the desktop's own tools shows up too.
 */
#include "service/autostart.h"

#include <glib.h>

#include <memory>
#include <string_view>

#include "common/files.h"
#include "common/user_dirs.h"
#include "service/local_settings.h"

namespace quorvex {
namespace {

constexpr char kGroup[] = "Desktop Entry";
constexpr unsigned kEntryMode = 0644;

// Lets unique_ptr free the key file on every return path.
struct KeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

// One argument of an Exec line: quoted, with the characters that stay special inside quotes
// escaped. The desktop entry's own string escaping (of the backslash) is added by GKeyFile.
std::string QuotedArgument(const std::string& argument) {
  // For example, /opt/a$b% becomes "/opt/a\$b%%" here, and GKeyFile then doubles the backslash in
  // the file.
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';  // "%%" is a literal percent sign; a lone one is a field code
  }
  return quoted + "\"";
}

// Accepts only absolute paths without control characters. The unsigned char matters: as a negative
// signed char, a UTF-8 byte of 0x80 or above would fall under 0x20 and be refused.
bool Sayable(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  for (const unsigned char c : path)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// A plain FALSE from GLib can mean the value false, a missing key or text that is not a boolean.
// Only the error tells them apart, and with an error set the fallback is returned.
bool BoolKey(GKeyFile* file, const char* key, bool fallback) {
  GError* error = nullptr;
  const gboolean value = g_key_file_get_boolean(file, kGroup, key, &error);
  if (error != nullptr) {
    g_clear_error(&error);
    return fallback;
  }
  return value != FALSE;
}

}  // namespace

std::string AutostartEntryPath() {
  const std::string base = XdgBaseFolder(UserFiles::kConfig);
  return base.empty() ? "" : base + "autostart/" + kAutostartEntryName;
}

// Returns an empty text when the path is not sayable or GLib produces no data; SetStartAtLogin
// treats that as a failure and leaves an existing entry as it was.
std::string AutostartEntryText(const std::string& window_client) {
  if (!Sayable(window_client)) return "";
  KeyFile file(g_key_file_new());
  g_key_file_set_string(file.get(), kGroup, "Type", "Application");
  g_key_file_set_string(file.get(), kGroup, "Name", "Quorvex");
  g_key_file_set_string(file.get(), kGroup, "Comment", "Starts the Quorvex VPN client in the tray at login");
  g_key_file_set_string(file.get(), kGroup, "Exec",
                        (QuotedArgument(window_client) + " " + kStartMinimisedArgument).c_str());
  // A removed or moved client is skipped at login instead of failing there.
  g_key_file_set_string(file.get(), kGroup, "TryExec", window_client.c_str());
  const std::string icon = FolderOf(window_client) + "quorvex.png";
  // Without an icon file beside the client, the bare name leaves the lookup to the desktop's icon
  // theme.
  g_key_file_set_string(file.get(), kGroup, "Icon", FileExists(icon) ? icon.c_str() : "quorvex");
  g_key_file_set_boolean(file.get(), kGroup, "Terminal", FALSE);
  g_key_file_set_boolean(file.get(), kGroup, "X-GNOME-Autostart-enabled", TRUE);
  gsize length = 0;
  gchar* data = g_key_file_to_data(file.get(), &length, nullptr);
  if (data == nullptr) return "";
  std::string text(data, length);
  g_free(data);
  return text;
}

bool AutostartEnabled() {
  const std::string path = AutostartEntryPath();
  if (path.empty() || !FileExists(path)) return false;
  KeyFile file(g_key_file_new());
  GError* error = nullptr;
  const bool loaded = g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, &error);
  g_clear_error(&error);
  // An entry the desktop cannot read does not start anything.
  if (!loaded) return false;
  // Either key can switch the entry off. With both missing, the fallbacks make an existing,
  // readable entry count as enabled.
  return !BoolKey(file.get(), "Hidden", false) && BoolKey(file.get(), "X-GNOME-Autostart-enabled", true);
}

// Each failure return fills `error`, which must not be null; on success it is left untouched.
bool SetStartAtLogin(bool on, const std::string& window_client, const std::string& settings_path, std::string* error) {
  const std::string path = AutostartEntryPath();
  if (path.empty()) {
    *error = "No home folder was found for the autostart entry.";
    return false;
  }
  if (on) {
    if (!FileExists(window_client)) {
      *error = "The window client " + window_client + " was not found, so it cannot start at login.";
      return false;
    }
    const std::string text = AutostartEntryText(window_client);
    if (text.empty()) {
      *error = "The window client's path " + window_client + " cannot be written into an autostart entry.";
      return false;
    }
    if (!CreateFolders(FolderOf(path)) || !WriteFileAtomic(path, text, kEntryMode)) {
      *error = "The autostart entry " + path + " could not be written.";
      return false;
    }
  } else if (!DeleteFileAt(path)) {
    *error = "The autostart entry " + path + " could not be removed.";
    return false;
  }
  // Saved last, so the setting never records a choice whose entry change failed. If saving fails,
  // the entry change stays in force, which is why the message states the current state although
  // the result is false.
  if (!WriteProfileFlag(settings_path, kStartAtLoginKey, on)) {
    *error = std::string("Start at login is ") + (on ? "on" : "off") + " now, but the choice could not be saved in " +
             settings_path + ".";
    return false;
  }
  return true;
}

}  // namespace quorvex
