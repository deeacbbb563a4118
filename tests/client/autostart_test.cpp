// The autostart entry that starts the window client at login: where it goes, the Exec line a
// desktop runs (quoted as the desktop entry rules want, for any path), what counts as on, and
// the choice kept in "local.cfg".

#include <gtest/gtest.h>
#include <glib.h>
#include <sys/stat.h>

#include <string>

#include "common/files.h"
#include "service/autostart.h"
#include "service/local_settings.h"
#include "test_support.h"

namespace quorvex {
namespace {

class AutostartTest : public ::testing::Test {
 protected:
  // The Exec line as a desktop reads it: the string unescaped, split into arguments by GLib's
  // shell-style parser (the quoting rules of desktop entries), then "%%" expanded to "%".
  static std::vector<std::string> ExecArguments(const std::string& entry) {
    GKeyFile* file = g_key_file_new();
    std::vector<std::string> arguments;
    if (g_key_file_load_from_data(file, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr)) {
      gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
      gchar** argv = nullptr;
      if (exec != nullptr && g_shell_parse_argv(exec, nullptr, &argv, nullptr)) {
        for (gchar** arg = argv; *arg != nullptr; ++arg) {
          std::string expanded = *arg;
          for (size_t at = expanded.find("%%"); at != std::string::npos; at = expanded.find("%%", at + 1))
            expanded.erase(at, 1);
          arguments.push_back(expanded);
        }
        g_strfreev(argv);
      }
      g_free(exec);
    }
    g_key_file_free(file);
    return arguments;
  }

  test::TempFolder home_{"autostart"};
  test::ScopedEnv config_home_{"XDG_CONFIG_HOME", home_.Path() + "config"};
};

TEST_F(AutostartTest, ExecStartsTheGivenClientMinimisedWhateverItsPath) {
  const char* const paths[] = {
      "/usr/lib/quorvex/quorvex",
      "/home/ann/My Programs/quorvex",
      "/opt/q\"uote/$HOME/`id`/back\\slash/quorvex",
      "/opt/100%/quorvex",
  };
  for (const char* path : paths) {
    const std::string entry = AutostartEntryText(path);
    ASSERT_FALSE(entry.empty()) << path;
    EXPECT_EQ(ExecArguments(entry), (std::vector<std::string>{path, kStartMinimisedArgument})) << entry;
    EXPECT_NE(entry.find("TryExec="), std::string::npos);
  }
  // A literal percent sign is doubled: a lone one would be a field code.
  EXPECT_NE(AutostartEntryText("/opt/100%/quorvex").find("100%%"), std::string::npos);
  // What a desktop entry cannot say is refused, not written broken.
  for (const char* refused : {"", "quorvex", "/opt/two\nlines/quorvex", "/opt/tab\there/quorvex"})
    EXPECT_EQ(AutostartEntryText(refused), "") << refused;
}

TEST_F(AutostartTest, OnWritesTheEntryAndOffRemovesIt) {
  const std::string client = home_.Path() + "program/quorvex";
  const std::string settings = home_.Path() + "local.cfg";
  ASSERT_TRUE(CreateFolders(home_.Path() + "program"));
  ASSERT_EQ(WriteFileText(client, "#!/bin/sh\n", 0755), 1);
  const std::string entry = home_.Path() + "config/autostart/" + kAutostartEntryName;
  EXPECT_EQ(AutostartEntryPath(), entry);

  std::string error;
  EXPECT_FALSE(AutostartEnabled());
  ASSERT_TRUE(SetStartAtLogin(true, client, settings, &error)) << error;
  EXPECT_TRUE(AutostartEnabled());
  EXPECT_EQ(ExecArguments(ReadFileText(entry)), (std::vector<std::string>{client, kStartMinimisedArgument}));
  EXPECT_EQ(ReadProfileValue(settings, kConfigSection, kStartAtLoginKey), "1");
  struct stat info {};
  ASSERT_EQ(::stat(entry.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  ASSERT_TRUE(SetStartAtLogin(false, client, settings, &error)) << error;
  EXPECT_FALSE(PathExists(entry));
  EXPECT_FALSE(AutostartEnabled());
  EXPECT_EQ(ReadProfileValue(settings, kConfigSection, kStartAtLoginKey), "0");
  // Off twice is still off.
  EXPECT_TRUE(SetStartAtLogin(false, client, settings, &error)) << error;
}

TEST_F(AutostartTest, AMissingClientIsRefusedAndChangesNothing) {
  const std::string settings = home_.Path() + "local.cfg";
  std::string error;
  EXPECT_FALSE(SetStartAtLogin(true, home_.Path() + "nowhere/quorvex", settings, &error));
  EXPECT_NE(error.find("was not found"), std::string::npos) << error;
  EXPECT_FALSE(PathExists(AutostartEntryPath()));
  EXPECT_EQ(ReadProfileValue(settings, kConfigSection, kStartAtLoginKey), "");
}

// A desktop's own startup settings switch an entry off without removing it.
TEST_F(AutostartTest, AnEntrySwitchedOffByTheDesktopIsOff) {
  const struct {
    const char* extra;
    bool enabled;
  } cases[] = {
      {"", true},
      {"Hidden=true\n", false},
      {"X-GNOME-Autostart-enabled=false\n", false},
      {"X-GNOME-Autostart-enabled=true\nHidden=false\n", true},
  };
  ASSERT_TRUE(CreateFolders(FolderOf(AutostartEntryPath())));
  for (const auto& c : cases) {
    const std::string text = "[Desktop Entry]\nType=Application\nName=Quorvex\nExec=/q/quorvex --minimized\n" +
                             std::string(c.extra);
    ASSERT_EQ(WriteFileText(AutostartEntryPath(), text), 1);
    EXPECT_EQ(AutostartEnabled(), c.enabled) << c.extra;
  }
  ASSERT_EQ(WriteFileText(AutostartEntryPath(), "not a desktop entry"), 1);
  EXPECT_FALSE(AutostartEnabled());
}

}  // namespace
}  // namespace quorvex
