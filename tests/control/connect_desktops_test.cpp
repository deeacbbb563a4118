// quorvex-cli connect on desktops other than GNOME: on Plasma the proxy goes into kioslaverc
// (running KIO programs are told over a private session bus) and GSettings, and both come
// back exactly; on a desktop whose settings are not ours the tunnel still comes up and the
// client names the proxy address instead of switching anything.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "common/files.h"
#include "connect_fixture.h"

namespace quorvex {
namespace {

using namespace std::chrono_literals;
using test::ClientInstall;
using test::ConnectWorld;

constexpr auto kConnectLimit = 30s;

// What Plasma's settings leave in kioslaverc: some keys of ours absent, another group after.
constexpr char kUsersKioslaverc[] =
    "[Proxy Settings]\n"
    "NoProxyFor=localhost,.corp.example\n"
    "ProxyType=4\n"
    "httpProxy=http_proxy\n"
    "\n"
    "[Cache Settings]\n"
    "CacheEnabled=true\n";

// A session bus of the test's own, and dbus-monitor on it listening for KIO's re-read signal.
class KioListener {
 public:
  bool Start() {
    if (!bus_.Start({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, "/dev/null")) return false;
    address_ = bus_.WaitForLine("unix:", 5000ms);
    while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r')) address_.pop_back();
    if (address_.empty()) return false;
    if (!monitor_.Start({"dbus-monitor", "--address", address_,
                         "type='signal',interface='org.kde.KIO.Scheduler',member='reparseSlaveConfiguration'"},
                        "/dev/null"))
      return false;
    // The bus says NameLost once dbus-monitor has become a monitor: from then on it sees all.
    return WaitForSignal("member=NameLost");
  }
  const std::string& address() const { return address_; }
  // Waits (bounded) for the next re-read signal with its empty argument.
  bool SignalArrived() {
    return WaitForSignal("path=/KIO/Scheduler; interface=org.kde.KIO.Scheduler; member=reparseSlaveConfiguration") &&
           monitor_.WaitForLine("   string \"\"", 2000ms) != "";
  }
  ~KioListener() {
    monitor_.Stop(SIGTERM);
    bus_.Stop(SIGTERM);
  }

 private:
  bool WaitForSignal(const std::string& part) {
    for (;;) {
      const std::string line = monitor_.WaitForLine("signal ", 5000ms);
      if (line.empty()) return false;
      if (line.find(part) != std::string::npos) return true;
    }
  }
  ChildProcess bus_, monitor_;
  std::string address_;
};

class ConnectDesktops : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(world_.Start()) << "peers did not start"; }
  std::string Connect(ClientInstall& install, ChildProcess& process, const std::vector<std::string>& args) {
    if (!install.StartConnect(process, args)) return "";
    return process.WaitForLine("connected", kConnectLimit);
  }
  static std::string Kioslaverc() { return std::string(std::getenv("XDG_CONFIG_HOME")) + "/kioslaverc"; }
  ConnectWorld world_;
};

TEST_F(ConnectDesktops, PlasmaGetsTheProxyInKioslavercAndGsettingsAndBackExactly) {
  ClientInstall install(world_);
  ASSERT_TRUE(install.SignIn());
  test::ScopedEnv plasma("XDG_CURRENT_DESKTOP", "KDE");
  KioListener listener;
  ASSERT_TRUE(listener.Start());
  test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", listener.address());
  test::SetUsersOwnProxy();
  ASSERT_EQ(WriteFileText(Kioslaverc(), kUsersKioslaverc), 1);
  const std::string before = test::DesktopProxyDump();
  const std::string proxy = "http://127.0.0.1 " + std::to_string(install.http_proxy_port());

  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> lines;
    const char* gsettings_mode;
    bool killed;
  } cases[] = {
      {"global", {"101"}, {"ProxyType=1\n", "httpProxy=" + proxy + "\n", "httpsProxy=" + proxy + "\n"}, "'manual'",
       false},
      {"PAC", {"101", "--pac"}, {"ProxyType=2\n", "Proxy Config Script=http://127.0.0.1:"}, "'auto'", false},
      {"killed, then restore-proxy", {"101"}, {"ProxyType=1\n", "httpProxy=" + proxy + "\n"}, "'manual'", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess connect;
    ASSERT_NE(Connect(install, connect, c.args), "") << connect.Output() << ReadFileText(install.dir() + "connect.err");
    EXPECT_TRUE(listener.SignalArrived());
    const std::string switched = ReadFileText(Kioslaverc());
    for (const std::string& line : c.lines) EXPECT_NE(switched.find(line), std::string::npos) << line << switched;
    EXPECT_NE(switched.find("NoProxyFor=localhost,127.0.0.0/8,*.corp.example\n"), std::string::npos) << switched;
    EXPECT_NE(switched.find("\n\n[Cache Settings]\nCacheEnabled=true\n"), std::string::npos) << switched;
    EXPECT_EQ(test::Gsetting("org.gnome.system.proxy", "mode"), c.gsettings_mode);
    EXPECT_NE(connect.Output().find("Desktop proxy: " + std::string(c.killed ? "manual" : "")), std::string::npos);

    if (c.killed) {
      ASSERT_EQ(connect.Stop(SIGKILL), -1);
      EXPECT_TRUE(test::WaitPortClosed(install.http_proxy_port()));
      EXPECT_NE(ReadFileText(Kioslaverc()), kUsersKioslaverc);
      std::string output;
      EXPECT_EQ(install.Cli("restore-proxy", &output), 0) << output;
      EXPECT_NE(output.find("restored"), std::string::npos) << output;
    } else {
      EXPECT_EQ(connect.Stop(SIGTERM, 20000ms), 0) << connect.Output();
    }
    EXPECT_TRUE(listener.SignalArrived());
    EXPECT_EQ(ReadFileText(Kioslaverc()), kUsersKioslaverc);
    EXPECT_EQ(test::DesktopProxyDump(), before);
    EXPECT_FALSE(FileExists(install.dir() + "proxy-saved.json"));
  }
  std::filesystem::remove(Kioslaverc());
}

// The tunnel is what the user asked for; only the desktop switch is left to them.
TEST_F(ConnectDesktops, UnmanagedDesktopConnectsAndNamesTheProxyToUse) {
  ClientInstall install(world_);
  ASSERT_TRUE(install.SignIn());
  test::ScopedEnv xfce("XDG_CURRENT_DESKTOP", "XFCE");
  test::SetUsersOwnProxy();
  const std::string before = test::DesktopProxyDump();
  const std::string address = "http://127.0.0.1:" + std::to_string(install.http_proxy_port());

  ChildProcess connect;
  ASSERT_NE(Connect(install, connect, {"101"}), "") << connect.Output() << ReadFileText(install.dir() + "connect.err");
  const std::string said = connect.WaitForLine("Desktop proxy:", 5000ms);
  EXPECT_NE(said.find("not managed by Quorvex"), std::string::npos) << said;
  EXPECT_NE(said.find("set your programs' proxy to " + address), std::string::npos) << said;
  EXPECT_NE(said.find("--whole-machine"), std::string::npos) << said;
  EXPECT_EQ(test::FetchThroughProxy(install.http_proxy_port(), world_.http_site().Url("/")), test::kSitePage);
  EXPECT_EQ(test::DesktopProxyDump(), before);
  EXPECT_FALSE(FileExists(install.dir() + "proxy-saved.json"));
  std::string status;
  EXPECT_EQ(install.Cli("status", &status), 0);
  EXPECT_NE(status.find(address), std::string::npos) << status;

  EXPECT_EQ(connect.Stop(SIGTERM, 20000ms), 0) << connect.Output();
  EXPECT_NE(connect.Output().find("disconnected"), std::string::npos);
  EXPECT_EQ(test::DesktopProxyDump(), before);
}

}  // namespace
}  // namespace quorvex
