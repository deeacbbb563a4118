/*
 * Shows or changes the window client's two start-up settings. Both commands parse the same on/off
 * argument, find the user's settings file, write if asked to, and then print the setting by
 * reading it again, so the output shows what is stored and not merely what was requested.
 */
#include "startup_commands.h"

#include <cstdio>
#include <cstring>

#include "account_context.h"
#include "common/files.h"
#include "common/user_dirs.h"
#include "service/autostart.h"
#include "service/local_settings.h"

namespace quorvex::cli {
namespace {

constexpr char kWindowClient[] = "quorvex";

// "on" or "off" as the only argument; none asks for the setting. False on anything else.
bool ParseSwitch(const char* command, int argc, char** argv, bool* asked, bool* on) {
  *asked = argc == 0;
  // Only the exact lower-case words count; "ON" or a second argument leads to the usage line.
  if (argc == 1 && (std::strcmp(argv[0], "on") == 0 || std::strcmp(argv[0], "off") == 0)) {
    *on = std::strcmp(argv[0], "on") == 0;
    return true;
  }
  if (argc == 0) return true;
  std::fprintf(stderr, "usage: quorvex-cli %s [on|off]\n", command);
  return false;
}

// With no config folder the result is the bare file name, so callers must check *found before
// writing.
std::string SettingsPath(bool* found) {
  const std::string config_dir = UserDataDirOf(ExecutableDir(), UserFiles::kConfig);
  *found = !config_dir.empty();
  return config_dir + kLocalSettingsName;
}

void PrintAutostart() {
  const std::string entry = AutostartEntryPath();
  if (AutostartEnabled())
    std::printf("start at login: on (%s)\n", entry.c_str());
  else
    std::printf("start at login: off\n");
}

void PrintConnectAtStart(const std::string& settings_path) {
  const bool on = ReadProfileFlag(settings_path, kConnectAtStartKey, false);
  // An empty value means no last server is stored, and the account's default is named instead.
  const std::string last = ReadProfileValue(settings_path, kConfigSection, kLastServerKey);
  std::printf("connect at start: %s", on ? "on" : "off");
  if (on) std::printf(" (server %s)", last.empty() ? "the account's default" : last.c_str());
  std::printf("\n");
}

}  // namespace

int RunAutostartCommand(int argc, char** argv) {
  bool asked = false, on = false, found = false;
  if (!ParseSwitch("autostart", argc, argv, &asked, &on)) return kExitUsage;
  const std::string settings = SettingsPath(&found);
  // A query ends here, before the home folder is required.
  if (asked) {
    PrintAutostart();
    return kExitSuccess;
  }
  if (!found) return Fail("no home folder for the user's settings");
  std::string error;
  // The login entry gets the window client from this program's own folder, not whichever one is on
  // the PATH.
  if (!SetStartAtLogin(on, ExecutableDir() + kWindowClient, settings, &error)) return Fail(error);
  PrintAutostart();
  return kExitSuccess;
}

int RunConnectAtStartCommand(int argc, char** argv) {
  bool asked = false, on = false, found = false;
  if (!ParseSwitch("connect-at-start", argc, argv, &asked, &on)) return kExitUsage;
  const std::string settings = SettingsPath(&found);
  // Only a change needs a writable settings file; a query goes straight to the printing below.
  if (!asked) {
    if (!found) return Fail("no home folder for the user's settings");
    if (!WriteProfileFlag(settings, kConnectAtStartKey, on)) return Fail("the setting could not be saved in " + settings);
  }
  PrintConnectAtStart(settings);
  return kExitSuccess;
}

// The file name is appended directly, so config_dir must end with a slash.
void PrintStartupSettings(const std::string& config_dir) {
  PrintAutostart();
  PrintConnectAtStart(config_dir + kLocalSettingsName);
}

}  // namespace quorvex::cli
