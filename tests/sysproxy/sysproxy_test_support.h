#pragma once
// Helpers of the system-proxy suites: the libraries loaded the way the client loads them,
// programs run without a shell, and a look at this process's privoxy children.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct SysproxyApi {
  int (*start_privoxy)(int, const char*, int, const char*, const char*, const char*, int, const char*) = nullptr;
  int (*ChangeSystemProxy)(int) = nullptr;
  void (*stop_proxy)() = nullptr;
};

// libsysproxy.so and libsysproxy-stop.so from the build folder, through dlopen and dlsym.
const SysproxyApi& Sysproxy();

// The private folder the suite's main() made (XDG_CONFIG_HOME and XDG_RUNTIME_DIR in it).
const std::string& SuiteFolder();
// Empty when the suite runs in a network namespace of its own with loopback alone; else why
// it does not.
const std::string& LoopbackOnlyNetworkProblem();

// Runs argv[0] (searched in PATH) with extra "NAME=value" environment entries; returns the
// exit status (or -1) and the standard output.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr,
               const std::vector<std::string>& extraEnvironment = {});

// `gsettings get SCHEMA KEY` in this process's environment, without the trailing newline.
std::string GsettingsGet(const std::string& schema, const std::string& key);

// Running privoxy processes whose parent is `parent`.
std::vector<pid_t> PrivoxyChildrenOf(pid_t parent);
// The folder of the configuration file privoxy was started with ("" when unknown).
std::string ConfigFolderOf(pid_t pid);
// True when the process no longer exists or is a zombie.
bool ProcessEnded(pid_t pid);

bool PortAccepts(int port);
// Polls `condition` until it holds or `limit` passes.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);
