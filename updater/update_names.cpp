#include "update_names.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quorvex::update {
namespace fs = std::filesystem;

std::string NormaliseName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return {};
  // A drive letter would make the name absolute on the Windows side of the same service.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return {};
  std::string result;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = name.find_first_of("/\\", start);
    const std::string_view part =
        name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part == "..") return {};
    if (!part.empty() && part != ".") {
      if (!result.empty()) result += '/';
      result += part;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const char last = name.back();
  if (last == '/' || last == '\\') return {};  // a folder, not a file
  return result;
}

namespace {

// Symbolic links followed before a name counts as a loop (the kernel's own limit).
constexpr int kMaxLinkHops = 40;

// The location with every symbolic link resolved, also a dangling one at the end (writing
// through it would create its target).
fs::path Resolved(fs::path path, std::error_code& error) {
  for (int hops = 0; hops < kMaxLinkHops; ++hops) {
    path = fs::weakly_canonical(path, error);
    if (error) return {};
    const fs::file_status status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found) error.clear();  // a file still to be made
    if (error) return {};
    if (!fs::is_symlink(status)) return path;
    const fs::path target = fs::read_symlink(path, error);
    if (error) return {};
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return {};
}

}  // namespace

std::string ConfinedPath(const std::string& root, const std::string& relative) {
  if (root.empty() || relative.empty()) return {};
  std::error_code error;
  std::string inside = Resolved(fs::path(root), error).string();
  if (error) return {};
  while (!inside.empty() && inside.back() == '/') inside.pop_back();
  inside += '/';
  const std::string candidate = Resolved(fs::path(root) / relative, error).string();
  if (error || candidate.size() <= inside.size() || candidate.compare(0, inside.size(), inside) != 0) return {};
  return root + relative;
}

std::string DownloadUrl(const std::string& base, const std::string& relative) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = base;
  for (const char ch : relative) {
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
