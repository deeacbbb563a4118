/*
 * Gives the system-proxy tests their access to the libraries under test and to other processes.
 * Library entry points are resolved on first use and kept for the process's lifetime. RunProgram
 * spawns a child and captures its standard output, and GsettingsGet builds on it. The process
 * checks read /proc afresh on each call, with ReadStat parsing the stat line for both
 * PrivoxyChildrenOf and ProcessEnded. Results are snapshots, so a test waiting for a change can
 * repeat a check through WaitUntil.
 */
#include "sysproxy_test_support.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/loopback.h"

extern char** environ;

const SysproxyApi& Sysproxy() {
  static SysproxyApi api = [] {
    SysproxyApi loaded;
    void* proxy = dlopen(SYSPROXY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void* stop = dlopen(SYSPROXY_STOP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // If either library fails to load, every pointer stays null, even those of the library that
    // did load.
    if (proxy == nullptr || stop == nullptr) return loaded;
    loaded.start_privoxy = reinterpret_cast<decltype(loaded.start_privoxy)>(dlsym(proxy, "start_privoxy"));
    loaded.ChangeSystemProxy = reinterpret_cast<decltype(loaded.ChangeSystemProxy)>(dlsym(proxy, "ChangeSystemProxy"));
    loaded.stop_proxy = reinterpret_cast<decltype(loaded.stop_proxy)>(dlsym(stop, "stop_proxy"));
    return loaded;
  }();
  return api;
}

int RunProgram(const std::vector<std::string>& argv, std::string* output,
               const std::vector<std::string>& extraEnvironment) {
  // The extra entries go first because glibc's getenv returns the first match, so they override
  // inherited ones of the same name.
  std::vector<std::string> environment(extraEnvironment);
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> envp;
  // Pointers are taken only once the vector is complete, since growing it could move the strings.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  int pipeFds[2];
  // Close-on-exec keeps both pipe ends out of other programs started meanwhile; a long-lived one
  // holding the write end would delay end of file. The dup2 copy on stdout stays open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this end, the read loop would never see end of file.
  close(pipeFds[1]);
  std::string text;
  if (spawned == 0) {
    char buffer[65536];
    // Output is drained before waitpid, as a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof(buffer))) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
  }
  close(pipeFds[0]);
  if (output != nullptr) *output = text;
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string GsettingsGet(const std::string& schema, const std::string& key) {
  std::string output;
  if (RunProgram({"gsettings", "get", schema, key}, &output) != 0) return "<gsettings failed>";
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

namespace {

// Fields of /proc/PID/stat after the command name: state, then ppid.
bool ReadStat(pid_t pid, std::string& command, char& state, pid_t& parent) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The name may itself contain parentheses, hence the last ')': "12 (a) b) S 1" gives command "a)
  // b", state S, parent 1.
  size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  command = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 1));
  return static_cast<bool>(rest >> state >> parent);
}

}  // namespace

std::vector<pid_t> PrivoxyChildrenOf(pid_t parent) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    std::string command;
    char state = 0;
    pid_t ppid = 0;
    if (ReadStat(static_cast<pid_t>(pid), command, state, ppid) && command == "privoxy" && ppid == parent &&
        state != 'Z')
      found.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return found;
}

std::string ConfigFolderOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  // Arguments are NUL-separated and the last is taken as the configuration path: "/run/x/config"
  // yields "/run/x". With no NUL, npos + 1 wraps to 0 and the whole text is used.
  std::string config = text.substr(text.rfind('\0') + 1);
  size_t slash = config.rfind('/');
  return slash == std::string::npos ? "" : config.substr(0, slash);
}

bool ProcessEnded(pid_t pid) {
  std::string command;
  char state = 0;
  pid_t parent = 0;
  // An unreadable stat entry alone proves nothing; only ESRCH confirms that the process is gone.
  if (!ReadStat(pid, command, state, parent)) return kill(pid, 0) != 0 && errno == ESRCH;
  return state == 'Z' || state == 'X';
}

bool PortAccepts(int port) {
  int fd = ConnectLoopback(static_cast<uint16_t>(port));
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so it runs at least once even with a zero limit.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
