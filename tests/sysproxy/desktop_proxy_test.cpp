// The GNOME desktop proxy settings through GIO (keyfile backend in a private folder) and
// their saved text form.

#include <gtest/gtest.h>

#include <filesystem>

#include "sysproxy/desktop_proxy.h"
#include "sysproxy_test_support.h"

namespace {

using quorvex::DesktopProxySettings;

struct SettingsCase {
  const char* name;
  DesktopProxySettings settings;
};

std::vector<SettingsCase> SettingsCases() {
  std::vector<SettingsCase> cases;
  cases.push_back({"GNOME defaults", DesktopProxySettings{}});

  DesktopProxySettings manual;
  manual.mode = "manual";
  manual.ignore_hosts = {"localhost", "127.0.0.0/8", "::1", "*.corp.example"};
  manual.http = {"proxy.example", 3128};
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
  unusual.ignore_hosts = {"", " spaced host ", "tab\there", "line\nbreak", "ünïcödé.example", "日本.example", "{}[],:"};
  unusual.http = {"host\"with'quotes", 8080};
  unusual.https = {"back\\slash", 8443};
  unusual.socks = {"[::ffff:127.0.0.1]", 0};
  cases.push_back({"unusual characters", unusual});
  return cases;
}

TEST(DesktopProxyTest, WriteThenReadGivesBackEveryField) {
  auto desktop = quorvex::CreateDesktopProxy();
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
  EXPECT_EQ(GsettingsGet("org.gnome.system.proxy", "ignore-hosts"),
            "['localhost', '127.0.0.0/8', '::1', '*.corp.example']");
  EXPECT_EQ(GsettingsGet("org.gnome.system.proxy.http", "host"), "'proxy.example'");
}

TEST(DesktopProxyTest, ValuesTheSchemaRefusesAreNotWrittenAtAll) {
  auto desktop = quorvex::CreateDesktopProxy();
  const DesktopProxySettings before = SettingsCases()[1].settings;
  ASSERT_TRUE(desktop->Write(before));
  struct Case {
    const char* why;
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
    parsed.mode = "auto";
    parsed.ignore_hosts = {"left over"};
    ASSERT_TRUE(quorvex::ParseProxySettings(text, parsed)) << text;
    EXPECT_EQ(parsed, row.settings);
  }
}

TEST(ProxySettingsTextTest, RefusesWhatIsNotASettingsRecord) {
  const std::string valid = quorvex::SerializeProxySettings(SettingsCases()[1].settings);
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
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.why);
    DesktopProxySettings untouched = SettingsCases()[3].settings;
    EXPECT_FALSE(quorvex::ParseProxySettings(row.text, untouched)) << row.text;
    EXPECT_EQ(untouched, SettingsCases()[3].settings);
  }
}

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

}  // namespace
