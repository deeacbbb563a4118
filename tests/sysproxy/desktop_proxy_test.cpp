// The GNOME desktop proxy settings through GIO (keyfile backend in a private folder) and
// their saved text form.

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "sysproxy/desktop_proxy.h"
#include "sysproxy_test_support.h"

namespace {

using quorvex::DesktopProxySettings;

struct SettingsCase {
  const char* name;
  DesktopProxySettings settings;
};

// Other tests pick rows by index, so the order is part of the contract: 0 is the defaults, 1
// manual, 2 auto and 3 the unusual characters. Add new rows at the end.
std::vector<SettingsCase> SettingsCases() {
  std::vector<SettingsCase> cases;
  cases.push_back({"GNOME defaults", DesktopProxySettings{}});

  DesktopProxySettings manual;
  manual.mode = "manual";
  manual.ignore_hosts = {"localhost", "127.0.0.0/8", "::1", "*.corp.example"};
  manual.http = {"proxy.example", 3128};
  // The ports here and below sit on the edges of the range: 65535 and 1 in this row, 0 in the last
  // one.
  manual.https = {"10.1.2.3", 65535};
  manual.ftp = {"ftp.example", 1};
  manual.socks = {"::1", 1080};
  cases.push_back({"manual, every endpoint", manual});

  DesktopProxySettings automatic;
  automatic.mode = "auto";
  automatic.autoconfig_url = "file:///home/user/My%20Proxy/wpad.pac";
  automatic.ignore_hosts = {};
  cases.push_back({"auto, empty ignore list", automatic});

  DesktopProxySettings unusual;
  unusual.mode = "manual";
  unusual.autoconfig_url = "http://wpad/\"quoted\"?a=1&b='2'\\";
  // Quotes, backslashes, tabs, line breaks, brackets and multi-byte letters would each show an
  // escaping mistake, both in the settings backend and in the saved text. The empty entry must
  // survive as an entry and not vanish from the list.
  unusual.ignore_hosts = {"", " spaced host ", "tab\there", "line\nbreak", "ünïcödé.example", "日本.example", "{}[],:"};
  unusual.http = {"host\"with'quotes", 8080};
  unusual.https = {"back\\slash", 8443};
  unusual.socks = {"[::ffff:127.0.0.1]", 0};
  cases.push_back({"unusual characters", unusual});
  return cases;
}

TEST(DesktopProxyTest, WriteThenReadGivesBackEveryField) {
  auto desktop = quorvex::CreateDesktopProxy();
  // The rows share one store, so a field that Write skipped would still hold the previous row's
  // value. After the manual row, for example, the auto row must read back an empty ignore list.
  for (const SettingsCase& row : SettingsCases()) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(desktop->Write(row.settings));
    DesktopProxySettings read;
    ASSERT_TRUE(desktop->Read(read));
    EXPECT_EQ(read, row.settings);
    // Written through to the backend: another process sees the same.
    EXPECT_EQ(GsettingsGet("org.gnome.system.proxy", "mode"), "'" + row.settings.mode + "'");
    EXPECT_EQ(GsettingsGet("org.gnome.system.proxy.https", "port"), std::to_string(row.settings.https.port));
    EXPECT_EQ(GsettingsGet("org.gnome.system.proxy.socks", "port"), std::to_string(row.settings.socks.port));
  }
  EXPECT_TRUE(desktop->Write(SettingsCases()[1].settings));
  // gsettings prints a list of strings in GVariant text form, so the quotes and the order of the
  // entries are compared as well.
  EXPECT_EQ(GsettingsGet("org.gnome.system.proxy", "ignore-hosts"),
            "['localhost', '127.0.0.0/8', '::1', '*.corp.example']");
  EXPECT_EQ(GsettingsGet("org.gnome.system.proxy.http", "host"), "'proxy.example'");
}

// The window's thread runs GLib's default main context while the connection's worker reads
// and writes the settings: nothing of the worker's settings objects or of the backend may be
// delivered there (it raced the worker: a corrupted heap, or a value put back after the
// worker had replaced it).
TEST(DesktopProxyTest, WritesOfAWorkerHoldWhileAnotherThreadRunsTheMainLoop) {
  // A null context means GLib's default one, which the second thread then runs.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::thread window([loop] { g_main_loop_run(loop); });
  while (!g_main_loop_is_running(loop)) std::this_thread::yield();
  // Created only once the loop is running, so the other thread already owns the default context
  // when the settings objects come into being.
  auto desktop = quorvex::CreateDesktopProxy();
  const std::vector<SettingsCase> cases = SettingsCases();
  const DesktopProxySettings* last = nullptr;
  for (int round = 0; round < 300; ++round) {
    // Round 0 takes row 1 and round 1 takes row 2, so each write changes the mode and a value put
    // back late cannot go unnoticed. The final round, 299, leaves the auto row in place.
    last = &cases[1 + round % 2].settings;  // manual and auto in turn
    ASSERT_TRUE(desktop->Write(*last));
    DesktopProxySettings read;
    ASSERT_TRUE(desktop->Read(read));
    ASSERT_EQ(read, *last) << "round " << round;
  }
  // The loop is released only after the join, because the window thread uses it until
  // g_main_loop_run returns. The checks that follow ask another process what finally reached the
  // backend.
  g_main_loop_quit(loop);
  window.join();
  g_main_loop_unref(loop);
  EXPECT_EQ(GsettingsGet("org.gnome.system.proxy", "mode"), "'" + last->mode + "'");
  EXPECT_EQ(GsettingsGet("org.gnome.system.proxy.https", "port"), std::to_string(last->https.port));
}

// A refused record must leave no trace. Each row spoils one field of the valid auto record, while
// the store holds the manual one, so even a partial write of the good fields would make the read
// differ from what was there before.
TEST(DesktopProxyTest, ValuesTheSchemaRefusesAreNotWrittenAtAll) {
  auto desktop = quorvex::CreateDesktopProxy();
  const DesktopProxySettings before = SettingsCases()[1].settings;
  ASSERT_TRUE(desktop->Write(before));
  struct Case {
    const char* why;
    // The lambdas capture nothing, which is what lets them convert to this plain function pointer.
    void (*spoil)(DesktopProxySettings&);
  };
  const Case cases[] = {
      {"unknown mode", [](DesktopProxySettings& s) { s.mode = "direct"; }},
      {"port above 65535", [](DesktopProxySettings& s) { s.socks.port = 65536; }},
      {"negative port", [](DesktopProxySettings& s) { s.ftp.port = -1; }},
      {"host not UTF-8", [](DesktopProxySettings& s) { s.http.host = "proxy\xff.example"; }},
      {"NUL inside a host", [](DesktopProxySettings& s) { s.https.host = std::string("a\0b", 3); }},
      {"ignore entry not UTF-8", [](DesktopProxySettings& s) { s.ignore_hosts.push_back("\xc3"); }},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.why);
    DesktopProxySettings bad = SettingsCases()[2].settings;
    row.spoil(bad);
    EXPECT_FALSE(desktop->Write(bad));
    DesktopProxySettings read;
    ASSERT_TRUE(desktop->Read(read));
    EXPECT_EQ(read, before);
  }
}

TEST(ProxySettingsTextTest, RoundTripsEveryField) {
  for (const SettingsCase& row : SettingsCases()) {
    SCOPED_TRACE(row.name);
    std::string text = quorvex::SerializeProxySettings(row.settings);
    DesktopProxySettings parsed;
    // The target starts with foreign values, so the parser has to overwrite them. For the row with
    // an empty ignore list, "left over" must disappear.
    parsed.mode = "auto";
    parsed.ignore_hosts = {"left over"};
    ASSERT_TRUE(quorvex::ParseProxySettings(text, parsed)) << text;
    EXPECT_EQ(parsed, row.settings);
  }
}

TEST(ProxySettingsTextTest, KeepsPlasmasCopyAndReadsRecordsWithoutIt) {
  DesktopProxySettings plasma = SettingsCases()[1].settings;
  // The values include an empty one and one with "=" and ";", which must not be taken for
  // separators.
  plasma.kio = std::map<std::string, std::string>{{"ProxyType", "4"}, {"NoProxyFor", ""}, {"httpProxy", "a=b;c"}};
  DesktopProxySettings parsed;
  ASSERT_TRUE(quorvex::ParseProxySettings(quorvex::SerializeProxySettings(plasma), parsed));
  EXPECT_EQ(parsed, plasma);
  // A record that never knew Plasma (saved by older versions) leaves kioslaverc out.
  plasma.kio = std::map<std::string, std::string>{};
  // The target holds an empty map beforehand, so the parser must actively reset it to absent.
  // Absent and empty differ: the first means the record says nothing about Plasma, the second that
  // Plasma had no values.
  ASSERT_TRUE(quorvex::ParseProxySettings(quorvex::SerializeProxySettings(SettingsCases()[1].settings), plasma));
  EXPECT_FALSE(plasma.kio.has_value());
  EXPECT_EQ(quorvex::SerializeProxySettings(SettingsCases()[1].settings).find("kio"), std::string::npos);
}

TEST(ProxySettingsTextTest, RefusesWhatIsNotASettingsRecord) {
  const std::string valid = quorvex::SerializeProxySettings(SettingsCases()[1].settings);
  // Builds a broken record by changing the first match in a valid one. The check on the position
  // makes a row fail if the saved form no longer contains its target, since the unchanged text
  // would test nothing.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = valid;
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  struct Case {
    const char* why;
    std::string text;
  };
  // Most rows stay well-formed JSON and break a single rule. "ignore list not a list", for
  // instance, gives the list's key a string and moves the list itself under an extra key "x".
  const Case cases[] = {
      {"empty", ""},
      {"not JSON", "mode=manual"},
      {"a list", "[]"},
      {"null", "null"},
      {"an empty object", "{}"},
      {"cut short", valid.substr(0, valid.size() / 2)},
      {"text after the record", valid + "x"},
      {"unknown mode", replaced("\"manual\"", "\"direct\"")},
      {"mode not a text", replaced("\"manual\"", "1")},
      {"port out of range", replaced("3128", "65536")},
      {"negative port", replaced("3128", "-1")},
      {"port as text", replaced("3128", "\"3128\"")},
      {"host not a text", replaced("\"proxy.example\"", "null")},
      {"ignore list not a list", replaced("[", "\"localhost\", \"x\": [")},
      {"number in ignore list", replaced("\"localhost\"", "7")},
      {"endpoint missing", replaced("\"socks\"", "\"socks5\"")},
      {"comment", "// saved\n" + valid},
      {"Plasma's copy not an object", replaced("\"mode\"", "\"kio\": [], \"mode\"")},
      {"Plasma value not a text", replaced("\"mode\"", "\"kio\": {\"ProxyType\": 1}, \"mode\"")},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.why);
    // Filled with the unusual row, so a parser that stored some fields before refusing the text
    // would be caught by the comparison.
    DesktopProxySettings untouched = SettingsCases()[3].settings;
    EXPECT_FALSE(quorvex::ParseProxySettings(row.text, untouched)) << row.text;
    EXPECT_EQ(untouched, SettingsCases()[3].settings);
  }
}

// GLib aborts the process when a settings schema is missing, so this runs in a helper program: an
// abort would show as a failed run and not end the suite. Both variables point the schema search
// at an empty folder.
TEST(DesktopProxyTest, WithoutTheSchemaReadAndWriteFailWithoutEndingTheProgram) {
  std::string empty = SuiteFolder() + "/no-schemas";
  std::filesystem::create_directories(empty);
  std::string output;
  ASSERT_EQ(
      RunProgram({SYSPROXY_HELPER, "settings"}, &output, {"GSETTINGS_SCHEMA_DIR=" + empty, "XDG_DATA_DIRS=" + empty}),
      0);
  EXPECT_EQ(output, "read 0 write 0\n");
  // The same program with the schema installed reads and writes.
  ASSERT_EQ(RunProgram({SYSPROXY_HELPER, "settings"}, &output), 0);
  EXPECT_EQ(output, "read 1 write 1\n");
}

// XDG_CURRENT_DESKTOP for one test, unset again afterwards (as the suite runs).
struct DesktopNamed {
  DesktopNamed(const char*, const char* name) { setenv("XDG_CURRENT_DESKTOP", name, 1); }
  ~DesktopNamed() { unsetenv("XDG_CURRENT_DESKTOP"); }
};

std::string Kioslaverc() { return SuiteFolder() + "/config/kioslaverc"; }

// A missing file gives "", the same as an empty one, so callers that care about the difference
// must check for existence too.
std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What Plasma's settings leave in kioslaverc, with keys of ours absent and a group of another
// program after it.
constexpr char kUsersKioslaverc[] =
    "[Proxy Settings]\n"
    "NoProxyFor=localhost,.corp.example\n"
    "ProxyType=1\n"
    "ReversedException=false\n"
    "httpProxy=http://proxy.corp.example 3128\n"
    "\n"
    "[Cache Settings]\n"
    "CacheEnabled=true\n";

// XDG_CURRENT_DESKTOP can hold several names separated by colons, as in "ubuntu:GNOME". An empty
// value counts as managed, while on an unmanaged desktop both Read and Write report failure.
// Plasma's own values are present for KDE alone.
TEST(DesktopProxyTest, DesktopDecidesWhichSettingsAreManaged) {
  const struct {
    const char* desktop;
    bool managed;
    bool kio;
  } cases[] = {
      {"", true, false},         {"GNOME", true, false}, {"ubuntu:GNOME", true, false},
      {"X-Cinnamon", true, false}, {"KDE", true, true},    {"XFCE", false, false},
      {"LXQt", false, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.desktop);
    // Set before the desktop object is created and kept until the row ends, so creation and the
    // calls after it see the same name.
    DesktopNamed desktop_name("XDG_CURRENT_DESKTOP", row.desktop);
    auto desktop = quorvex::CreateDesktopProxy();
    EXPECT_EQ(desktop->Managed(), row.managed);
    DesktopProxySettings read;
    EXPECT_EQ(desktop->Read(read), row.managed);
    EXPECT_EQ(read.kio.has_value(), row.kio);
    if (!row.managed) {
      EXPECT_FALSE(desktop->Write(SettingsCases()[1].settings));
    }
  }
}

// Walks through a full switch: the user's state is read, replaced by a manual and then an
// automatic proxy, and written back. It runs once with a kioslaverc and once without, since
// restoring means the same bytes in one case and no file in the other.
TEST(DesktopProxyTest, PlasmaGetsTheProxyAndTheUsersKioslavercBackExactly) {
  DesktopNamed desktop_name("XDG_CURRENT_DESKTOP", "KDE");
  auto desktop = quorvex::CreateDesktopProxy();
  for (const bool file_existed : {true, false}) {
    SCOPED_TRACE(file_existed ? "user's kioslaverc" : "no kioslaverc");
    std::filesystem::remove(Kioslaverc());
    if (file_existed) std::ofstream(Kioslaverc()) << kUsersKioslaverc;
    ASSERT_TRUE(desktop->Write(SettingsCases()[0].settings));
    // Taken after the reset to defaults, so the later comparison covers just what the switch and
    // the restore do.
    const std::string before = FileText(Kioslaverc());

    DesktopProxySettings users;
    ASSERT_TRUE(desktop->Read(users));
    ASSERT_TRUE(users.kio.has_value());
    if (file_existed) {
      // The group has four keys, but the record holds three; the remaining one has to survive in
      // the file itself, as checked after the switch.
      EXPECT_EQ(users.kio->size(), 3u);
      EXPECT_EQ(users.kio->at("httpProxy"), "http://proxy.corp.example 3128");
    } else {
      // Present but empty: Plasma is managed and had no values, which is what lets the restore
      // remove the file again.
      EXPECT_TRUE(users.kio->empty());
    }

    DesktopProxySettings ours = users;
    ours.mode = "manual";
    ours.http = ours.https = {"127.0.0.1", 1881};
    ours.ignore_hosts = {"localhost", "127.0.0.0/8"};
    // Derived from the mode, endpoints and ignore list, so it has to come after they are set.
    ours.kio = quorvex::KioValuesFor(ours);
    ASSERT_TRUE(desktop->Write(ours));
    const std::string switched = FileText(Kioslaverc());
    for (const char* line : {"ProxyType=1\n", "httpProxy=http://127.0.0.1 1881\n", "httpsProxy=http://127.0.0.1 1881\n",
                             "NoProxyFor=localhost,127.0.0.0/8\n"})
      EXPECT_NE(switched.find(line), std::string::npos) << line << switched;
    if (file_existed) {
      // Keys outside the record and the other program's group must stay. The added lines belong
      // inside the proxy group, with exactly one blank line left before the next group.
      EXPECT_NE(switched.find("ReversedException=false\n"), std::string::npos) << switched;
      EXPECT_NE(switched.find("\n\n[Cache Settings]\nCacheEnabled=true\n"), std::string::npos) << switched;
      EXPECT_EQ(switched.find("\n\n\n"), std::string::npos) << switched;
    }
    EXPECT_EQ(GsettingsGet("org.gnome.system.proxy", "mode"), "'manual'");

    ours.mode = "auto";
    ours.autoconfig_url = "http://127.0.0.1:40000/bak.pac";
    // Computed again because the copy from the manual step would still say ProxyType=1, while
    // automatic mode needs 2.
    ours.kio = quorvex::KioValuesFor(ours);
    ASSERT_TRUE(desktop->Write(ours));
    EXPECT_NE(FileText(Kioslaverc()).find("ProxyType=2\n"), std::string::npos);
    EXPECT_NE(FileText(Kioslaverc()).find("Proxy Config Script=http://127.0.0.1:40000/bak.pac\n"), std::string::npos);

    ASSERT_TRUE(desktop->Write(users));
    EXPECT_EQ(FileText(Kioslaverc()), before);
    // Needed beside the text comparison, which cannot tell an empty file from a missing one.
    EXPECT_EQ(std::filesystem::exists(Kioslaverc()), file_existed);
    DesktopProxySettings again;
    ASSERT_TRUE(desktop->Read(again));
    EXPECT_EQ(again, users);
  }
  // A record without Plasma's copy leaves kioslaverc as it is.
  std::ofstream(Kioslaverc()) << kUsersKioslaverc;
  EXPECT_TRUE(desktop->Write(SettingsCases()[1].settings));
  EXPECT_EQ(FileText(Kioslaverc()), kUsersKioslaverc);
  // A value that would break the file refuses the record.
  DesktopProxySettings broken = SettingsCases()[0].settings;
  // Written as it stands, the line break would end the value and open a new group "[Other]". Write
  // must refuse the whole record, and the file check confirms that nothing was changed first.
  broken.kio = std::map<std::string, std::string>{{"ProxyType", "1\n[Other]"}};
  EXPECT_FALSE(desktop->Write(broken));
  EXPECT_EQ(FileText(Kioslaverc()), kUsersKioslaverc);
  // The suite shares this folder, so the file is removed to keep it from reaching another test.
  std::filesystem::remove(Kioslaverc());
}

}  // namespace
