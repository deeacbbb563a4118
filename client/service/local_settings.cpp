/*
 * Reads and writes single values of an INI file, holding nothing in memory between calls. Each
 * read parses the file again; each write parses it, changes one key and replaces the file. The
 * flag functions are a "1"/"0" layer over these in the [config] section.
 */
#include "service/local_settings.h"

#include <glib.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>

#include "common/files.h"

namespace quorvex {
namespace {

constexpr mode_t kPrivateFileMode = 0600;

struct KeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

KeyFile Load(const std::string& path) {
  KeyFile file(g_key_file_new());
  GError* error = nullptr;
  // Keeping comments matters for writing: the file is rewritten from this parsed form, and they
  // would be lost otherwise.
  g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_KEEP_COMMENTS, &error);
  g_clear_error(&error);  // a missing or unreadable file reads as empty
  return file;
}

}  // namespace

std::string ReadProfileValue(const std::string& path, const char* section, const char* key) {
  KeyFile file = Load(path);
  GError* error = nullptr;
  gchar* value = g_key_file_get_string(file.get(), section, key, &error);
  g_clear_error(&error);
  if (value == nullptr) return {};
  std::string text(value);
  g_free(value);
  // The limit counts bytes: a value of 1030 comes back as its first 1023.
  if (text.size() > kProfileValueLimit) text.resize(kProfileValueLimit);
  return text;
}

bool WriteProfileValue(const std::string& path, const char* section, const char* key, const std::string& value) {
  KeyFile file = Load(path);
  // GLib escapes the value here and g_key_file_get_string undoes it, so line breaks survive a
  // round trip.
  g_key_file_set_string(file.get(), section, key, value.c_str());
  gsize length = 0;
  gchar* data = g_key_file_to_data(file.get(), &length, nullptr);
  if (data == nullptr) return false;
  // Replaced whole: a file cut short by a power failure would lose the saved account.
  const bool ok = WriteFileAtomic(path, std::string_view(data, length), kPrivateFileMode);
  // The view passed to the write points into `data`, so it is freed only afterwards.
  g_free(data);
  return ok;
}

bool ReadProfileFlag(const std::string& path, const char* key, bool fallback) {
  const std::string value = ReadProfileValue(path, kConfigSection, key);
  if (value == "1") return true;
  if (value == "0") return false;
  // Only the exact texts count: "true" or "yes" gives the fallback.
  return fallback;
}

bool WriteProfileFlag(const std::string& path, const char* key, bool on) {
  return WriteProfileValue(path, kConfigSection, key, on ? "1" : "0");
}

}  // namespace quorvex
