#include "run_folder.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>

namespace quorvex::sysproxy {
namespace {

constexpr std::string_view kPrefix = "quorvex-privoxy-";

std::string BaseFolder() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && runtime[0] == '/' ? runtime : "/tmp";
}

// A folder of ours whose maker is gone. /tmp is shared: only real folders (no links) owned
// by this user are considered, and a pid that names a process of anyone is left alone.
bool Abandoned(const std::filesystem::directory_entry& entry) {
  std::string name = entry.path().filename().string();
  if (name.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  long pid = 0;
  const char* digits = name.data() + kPrefix.size();
  auto [end, error] = std::from_chars(digits, name.data() + name.size(), pid);
  if (error != std::errc() || end == digits || *end != '-' || pid <= 0 || pid == getpid()) return false;
  struct stat info {};
  if (lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void RemoveAbandoned(const std::string& base) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(base, error), end; !error && it != end; it.increment(error))
    if (Abandoned(*it)) RemoveRunFolder(it->path().string());
}

}  // namespace

std::string MakeRunFolder() {
  std::string base = BaseFolder();
  RemoveAbandoned(base);
  std::string pattern = base + "/" + std::string(kPrefix) + std::to_string(getpid()) + "-XXXXXX";
  // mkdtemp creates the folder with mode 0700.
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

void RemoveRunFolder(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace quorvex::sysproxy
