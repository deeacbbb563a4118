#include "common/confined_path.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace quorvex {
namespace fs = std::filesystem;

std::string NormaliseRelativeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return {};
  // A drive letter would make the name absolute on the Windows side of the same release.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return {};
  const char last = name.back();
  if (last == '/' || last == '\\') return {};  // a folder, not a file
  std::string result;
  size_t start = 0;
  for (;;) {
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

std::string ConfinedPath(const std::string& root, std::string_view name) {
  const std::string relative = NormaliseRelativeName(name);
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

}  // namespace quorvex
