/*
 * Turns the text the kernel publishes under /proc for a process into numbers. One path samples CPU
 * time from stat and then memory and thread counts from status; the other walks smaps and adds up
 * the resident memory of mappings chosen by size. No state is kept between calls, so each call
 * opens and parses the files afresh.
 */
#include "process_stats.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// Fields 14 and 15 of /proc/PID/stat, in clock ticks. The command name (field 2) may hold
// spaces, so fields are counted from its closing parenthesis.
bool ReadCpuTicks(pid_t pid, unsigned long long* userTicks, unsigned long long* systemTicks) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto close = content.rfind(')');
  if (close == std::string::npos) return false;
  // Skips the parenthesis and the space after it, so the first word extracted is the state.
  std::istringstream fields(content.substr(close + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  // After the name: state is field 3, so utime (14) is the 12th from here.
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) user = std::stoull(field);
    if (index == 15) system = std::stoull(field);
  }
  // The loop stops at index 16 without another read, so the stream has failed here only if a field
  // up to 15 was missing.
  if (!fields) return false;
  *userTicks = user;
  *systemTicks = system;
  return true;
}

long StatusKiB(const std::string& status, const std::string& key) {
  // The leading newline ties the key to the start of a line; the +2 below skips that newline and
  // the colon.
  auto at = status.find("\n" + key + ":");
  if (at == std::string::npos) return -1;
  return std::stol(status.substr(at + key.size() + 2));
}

}  // namespace

ProcessSample SampleProcess(pid_t pid) {
  ProcessSample sample;
  unsigned long long user = 0, system = 0;
  if (!ReadCpuTicks(pid, &user, &system)) return sample;
  const auto ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  sample.cpuSeconds = static_cast<double>(user + system) / ticksPerSecond;
  sample.systemSeconds = static_cast<double>(system) / ticksPerSecond;
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  // The added newline lets a key on the very first line match too.
  std::string status = "\n" + std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  sample.residentKiB = StatusKiB(status, "VmRSS");
  sample.virtualKiB = StatusKiB(status, "VmSize");
  sample.threads = StatusKiB(status, "Threads");
  // A zombie still has CPU ticks but no Vm lines, so its sample stays invalid.
  sample.valid = sample.residentKiB >= 0 && sample.virtualKiB >= 0;
  return sample;
}

long ResidentKiBInMappings(pid_t pid, size_t reservationBytes) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/smaps");
  if (!file) return -1;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  long total = 0;
  bool counting = false;
  std::string line;
  while (std::getline(file, line)) {
    // A mapping's first line: "start-end perms offset dev inode [path]"; then "Key: value" lines.
    auto dash = line.find('-');
    auto space = line.find(' ');
    // In a "Key: value" line the colon comes before the first space; in a mapping line it comes
    // later, in the device number.
    if (dash != std::string::npos && space != std::string::npos && dash < space && line.find(':') > space) {
      std::istringstream fields(line);
      std::string range, perms, offset, device, inode, path;
      fields >> range >> perms >> offset >> device >> inode >> path;
      size_t size = std::stoull(range.substr(dash + 1), nullptr, 16) - std::stoull(range.substr(0, dash), nullptr, 16);
      // A guard page is a separate mapping without write permission, leaving the writable part one
      // page short: with 4096-byte pages, a reservation of 8388608 also matches 8384512.
      counting = perms == "rw-p" && inode == "0" && path.empty() &&
                 (size == reservationBytes || size + page == reservationBytes);
    } else if (counting && line.rfind("Rss:", 0) == 0) {
      total += std::stol(line.substr(4));
    }
  }
  return total;
}
