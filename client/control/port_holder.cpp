/*
 * Finds which process listens on a local TCP port by reading /proc. A port is first turned into a
 * socket inode through the kernel's TCP tables, and the inode is then matched against the open
 * descriptors of running processes to get a pid and a program name. The steps are separate reads
 * of a changing system, so the result is a snapshot. No state is kept between calls.
 */
#include "control/port_holder.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/files.h"
#include "control/core_process.h"

namespace quorvex {
namespace {

constexpr char kListenState[] = "0A";

// The inode of a listening socket on `port` in one /proc/net table, or "".
std::string ListeningInode(const char* table, int port) {
  // The port is the hexadecimal text after the last colon of the local address: "0100007F:2A38"
  // gives 0x2A38, which is 10808. The address part is ignored, so a listener on any local address
  // matches.
  std::ifstream file(table);
  std::string line;
  std::getline(file, line);  // header
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
      continue;
    const size_t colon = local.rfind(':');
    if (colon == std::string::npos || state != kListenState) continue;
    if (std::strtol(local.c_str() + colon + 1, nullptr, 16) == port) return inode;
  }
  return {};
}

// The process that holds "socket:[inode]" among those this user may look at, or 0.
pid_t SocketOwner(const std::string& inode) {
  // The links in /proc/PID/fd read "socket:[12345]" for a socket, so comparing the whole text
  // identifies the descriptor.
  const std::string wanted = "socket:[" + inode + "]";
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return 0;
  pid_t found = 0;
  while (dirent* entry = ::readdir(processes)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    // Names that are not numbers, such as "self", become 0 here and are skipped.
    if (pid <= 0) continue;
    const std::string fd_folder = "/proc/" + std::string(entry->d_name) + "/fd/";
    DIR* fds = ::opendir(fd_folder.c_str());
    // Typical for another user's process, or one that has just ended; the search goes on without
    // it.
    if (fds == nullptr) continue;
    while (dirent* fd = ::readdir(fds)) {
      char target[PATH_MAX];
      const std::string link = fd_folder + fd->d_name;
      const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
      // readlink does not terminate its result, so the comparison is bounded by the returned
      // length.
      if (length > 0 && wanted.compare(0, std::string::npos, target, static_cast<size_t>(length)) == 0) {
        found = pid;
        break;
      }
    }
    ::closedir(fds);
    if (found != 0) break;
  }
  ::closedir(processes);
  return found;
}

pid_t ParentOf(pid_t pid) {
  // /proc/PID/stat: "PID (NAME) STATE PPID ..."; the name may hold blanks and parentheses.
  const std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  long parent = 0;
  rest >> state >> parent;
  return static_cast<pid_t>(parent);
}

}  // namespace

PortHolder FindListener(int port) {
  PortHolder holder;
  std::string inode = ListeningInode("/proc/net/tcp", port);
  // The IPv6 table is consulted only when the IPv4 one has no listener. A socket whose owner
  // cannot be seen still reports listening, with pid 0.
  if (inode.empty()) inode = ListeningInode("/proc/net/tcp6", port);
  if (inode.empty()) return holder;
  holder.listening = true;
  holder.pid = SocketOwner(inode);
  if (holder.pid > 0) {
    const std::string executable = ExecutableOf(holder.pid);
    holder.program = executable.substr(executable.rfind('/') + 1);
  }
  return holder;
}

std::string DescribeHolder(const PortHolder& holder) {
  if (holder.pid <= 0) return "another program";
  return (holder.program.empty() ? std::string("a program") : holder.program) + " (pid " +
         std::to_string(holder.pid) + ")";
}

bool IsProcessOrChildOf(pid_t pid, pid_t ancestor) {
  // Looks one level up only, so a grandchild does not count. Requiring ancestor > 0 keeps
  // ParentOf's failure value 0 from matching.
  return pid > 0 && ancestor > 0 && (pid == ancestor || ParentOf(pid) == ancestor);
}

}  // namespace quorvex
