// The suites never touch the user's own desktop settings: GSettings uses its keyfile backend
// under a private XDG_CONFIG_HOME, and privoxy's run folders go to a private
// XDG_RUNTIME_DIR. GLib reads these once per process, so they are set before any test runs.
// Built with SYSPROXY_LOOPBACK_ONLY_NETWORK, the suite first moves into a network namespace
// of its own with loopback alone, before any thread starts.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "sysproxy_test_support.h"
#ifdef SYSPROXY_LOOPBACK_ONLY_NETWORK
#include "loopback_network.h"
#endif

namespace {
std::string suiteFolder;
std::string networkProblem = "the suite runs in the machine's network";
}  // namespace

const std::string& SuiteFolder() { return suiteFolder; }
const std::string& LoopbackOnlyNetworkProblem() { return networkProblem; }

int main(int argc, char** argv) {
#ifdef SYSPROXY_LOOPBACK_ONLY_NETWORK
  networkProblem.clear();
  if (!EnterLoopbackOnlyNetwork(networkProblem) && networkProblem.empty()) networkProblem = "no namespace";
#endif
  std::string pattern = std::filesystem::temp_directory_path().string() + "/quorvex-sysproxy-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  suiteFolder = pattern;
  mkdir((suiteFolder + "/config").c_str(), 0700);
  mkdir((suiteFolder + "/runtime").c_str(), 0700);
  setenv("GSETTINGS_BACKEND", "keyfile", 1);
  // GNOME's settings alone, whatever desktop the suite is started from.
  unsetenv("XDG_CURRENT_DESKTOP");
  setenv("XDG_CONFIG_HOME", (suiteFolder + "/config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (suiteFolder + "/runtime").c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(suiteFolder, ignored);
  return result;
}
