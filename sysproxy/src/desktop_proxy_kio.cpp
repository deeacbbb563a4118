// Plasma's proxy settings: the "Proxy Settings" group of kioslaverc, read by every KIO
// program (Dolphin, Konqueror, Plasma's own downloads) and by Qt programs on Plasma.
// GKeyFile edits the file in place of KDE's kwriteconfig5: it keeps every other group, key
// and comment, tells an absent key from an empty one (which a saved record must restore
// exactly), replaces the file whole, and needs no program of KDE's to be installed.

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/user_dirs.h"
#include "desktop_proxies.h"

namespace quorvex {
namespace {

constexpr const char* kGroup = "Proxy Settings";

struct KeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileFree>;

// Where Plasma's programs read their proxy: the user's config folder, as KConfig finds it.
std::string KioslavercPath() {
  const std::string config = XdgBaseFolder(UserFiles::kConfig);
  return config.empty() ? std::string() : config + "kioslaverc";
}

// Loads the file as it is; a missing file is an empty one. False for a file GKeyFile cannot
// read, which is then left alone rather than replaced by what could be understood of it.
bool Load(const std::string& path, GKeyFile* file) {
  GError* error = nullptr;
  if (g_key_file_load_from_file(file, path.c_str(), static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS), &error))
    return true;
  const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
  g_error_free(error);
  return missing;
}

bool FitsOneLine(const std::string& value) {
  return value.find_first_of("\r\n") == std::string::npos &&
         g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr);
}

// KIO programs reload their proxy settings on this signal; without it they keep the old
// proxy until restarted. No session bus (a console login) means no such programs to tell.
// A private connection: the shared one would end this process if the bus went away.
void TellKioToReread() {
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (address == nullptr) return;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  g_free(address);
  if (bus == nullptr) return;
  g_dbus_connection_emit_signal(bus, nullptr, "/KIO/Scheduler", "org.kde.KIO.Scheduler", "reparseSlaveConfiguration",
                                g_variant_new("(s)", ""), nullptr);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
}

// GKeyFile counts the blank line before the next group as part of a group and adds keys
// after it, then adds another blank line between groups: a round trip would grow the file.
// Blank lines stay only where KConfig writes them, one before each group after the first.
std::string BlankLinesAsKconfigWrites(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto blank = [](const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; };
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (blank(lines[i])) continue;
    if (lines[i][0] == '[' && !out.empty()) out += "\n";
    out += lines[i] + "\n";
  }
  return out;
}

}  // namespace

bool ReadKioProxyValues(std::map<std::string, std::string>& values) {
  KeyFilePtr file(g_key_file_new());
  if (!Load(KioslavercPath(), file.get())) return false;
  std::map<std::string, std::string> read;
  for (const char* key : kKioProxyKeys) {
    // Raw text, not unescaped: it goes back into the file exactly as it was.
    gchar* value = g_key_file_get_value(file.get(), kGroup, key, nullptr);
    if (value == nullptr) continue;
    read[key] = value;
    g_free(value);
  }
  values = std::move(read);
  return true;
}

bool WriteKioProxyValues(const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values)
    if (!FitsOneLine(value)) return false;
  const std::string path = KioslavercPath();
  KeyFilePtr file(g_key_file_new());
  if (!Load(path, file.get())) return false;
  for (const char* key : kKioProxyKeys) {
    auto found = values.find(key);
    if (found != values.end())
      g_key_file_set_value(file.get(), kGroup, key, found->second.c_str());
    else
      g_key_file_remove_key(file.get(), kGroup, key, nullptr);
  }
  gsize keys = 0;
  g_strfreev(g_key_file_get_keys(file.get(), kGroup, &keys, nullptr));
  if (keys == 0) g_key_file_remove_group(file.get(), kGroup, nullptr);

  gsize length = 0;
  gchar* data = g_key_file_to_data(file.get(), &length, nullptr);
  const std::string text = BlankLinesAsKconfigWrites(std::string(data, length));
  g_free(data);
  bool written;
  if (text.empty()) {
    // Nothing of ours or the user's is left: a file that we made goes again.
    written = g_remove(path.c_str()) == 0 || errno == ENOENT;
  } else {
    const std::string dir = path.substr(0, path.rfind('/'));
    written = g_mkdir_with_parents(dir.c_str(), 0700) == 0 &&
              g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);
  }
  if (written) TellKioToReread();
  return written;
}

}  // namespace quorvex
