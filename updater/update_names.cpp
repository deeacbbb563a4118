/*
 * Builds escaped download URLs, tests for an http or https scheme, and finds the user's folder for
 * staged downloads.
 */
#include "update_names.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace quorvex::update {

std::string DownloadUrl(const std::string& base, const std::string& relative) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = base;
  for (const char ch : relative) {
    // Unsigned, because a negative char is outside isalnum's range and would spoil the kHex index.
    // A space, 0x20, becomes "%20".
    const auto byte = static_cast<unsigned char>(ch);
    if (std::isalnum(byte) || ch == '-' || ch == '.' || ch == '_' || ch == '~' || ch == '/') {
      url += ch;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0x0F];
    }
  }
  return url;
}

bool IsHttpUrl(std::string_view url) {
  auto starts = [url](std::string_view scheme) {
    // A scheme with nothing after it is refused, which also keeps the loop within url.
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

std::string StagingFolder() {
  std::string data_home;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Only an absolute path counts; otherwise HOME is tried, then the password database, then
  // "/tmp".
  if (xdg != nullptr && xdg[0] == '/') {
    data_home = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      const passwd* entry = ::getpwuid(::getuid());
      home = entry != nullptr ? entry->pw_dir : "/tmp";
    }
    data_home = std::string(home) + "/.local/share";
  }
  if (data_home.back() != '/') data_home += '/';
  return data_home + "Quorvex/update/";
}

}  // namespace quorvex::update
