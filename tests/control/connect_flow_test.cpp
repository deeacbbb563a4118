// quorvex-cli connect with real peers on loopback: the demo service answers, ss-server or a
// v2ray VMess server carries the traffic, privoxy is the HTTP proxy, and the desktop proxy
// settings (keyfile GSettings) are switched and put back exactly.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "common/files.h"
#include "connect_fixture.h"
#include "control/connection_control.h"
#include "control/engine_binding.h"
#include "fake_desktop_proxy.h"

namespace quorvex {
namespace {

using namespace std::chrono_literals;
using test::ClientInstall;
using test::ConnectWorld;

constexpr int kCoreSocksPort = 10808;
constexpr auto kConnectLimit = 30s;

class ConnectFlow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(world_.Start(Data())) << "peers did not start"; }
  virtual std::string Data() { return ""; }

  // Starts `connect ARGS` and waits for its "connected" line; "" when none came.
  std::string Connect(ClientInstall& install, ChildProcess& process, const std::vector<std::string>& args) {
    if (!install.StartConnect(process, args)) return "";
    return process.WaitForLine("connected", kConnectLimit);
  }
  // Ends a running connect with SIGTERM and returns its exit status.
  int Disconnect(ChildProcess& process) { return process.Stop(SIGTERM, 20000ms); }
  // What a connect that failed must leave: no report against the server, no proxy on the
  // HTTP port, no record, no saved settings, and the desktop as the user had it.
  void ExpectNothingLeft(const ClientInstall& install, const std::string& desktop_before) {
    EXPECT_EQ(test::ConnectRequestsOfType(world_.service(), 3), 0);
    EXPECT_FALSE(test::PortOpen(install.http_proxy_port()));
    EXPECT_FALSE(FileExists(install.dir() + "connection.json"));
    EXPECT_FALSE(FileExists(install.dir() + "proxy-saved.json"));
    EXPECT_EQ(test::DesktopProxyDump(), desktop_before);
  }
  // A connection control in this process on `install`, sending its requests for the premium
  // demo account.
  std::unique_ptr<CConnectionControl> InProcessControl(const ClientInstall& install,
                                                       CConnectionControl::ResultSink sink,
                                                       std::unique_ptr<CDesktopProxy> desktop) {
    EXPECT_TRUE(BindEngine(install.dir()));
    bound::InitializeSS(install.dir());
    auto control = std::make_unique<CConnectionControl>(install.dir(), std::move(sink), std::move(desktop), "test");
    control->SetAccount(test::kPremiumEmail, "demo-premium-1");
    control->SetConnectUrl(world_.service().Url("/api/connect"));
    return control;
  }

  ConnectWorld world_;
};

TEST_F(ConnectFlow, ShadowsocksCarriesHttpAndHttpsThenPutsTheUsersProxyBack) {
  ClientInstall install(world_);
  test::SetUsersOwnProxy();
  const std::string before = test::DesktopProxyDump();
  ASSERT_TRUE(install.SignIn());

  ChildProcess connect;
  const std::string line = Connect(install, connect, {"101"});
  ASSERT_NE(line, "") << connect.Output() << ReadFileText(install.dir() + "connect.err");
  const std::string proxy = "127.0.0.1:" + std::to_string(install.http_proxy_port());
  EXPECT_NE(line.find("connected ss server 101"), std::string::npos) << line;
  EXPECT_NE(line.find("HTTP proxy " + proxy), std::string::npos) << line;
  EXPECT_NE(line.find("SOCKS port "), std::string::npos) << line;

  // Global Mode (the default): every request of the desktop goes to our HTTP proxy.
  EXPECT_EQ(test::Gsetting("org.gnome.system.proxy", "mode"), "'manual'");
  EXPECT_EQ(test::Gsetting("org.gnome.system.proxy.http", "host"), "'127.0.0.1'");
  EXPECT_EQ(test::Gsetting("org.gnome.system.proxy.https", "port"), std::to_string(install.http_proxy_port()));

  EXPECT_EQ(test::FetchThroughProxy(install.http_proxy_port(), world_.http_site().Url("/")), test::kSitePage);
  EXPECT_EQ(test::FetchThroughProxy(install.http_proxy_port(), world_.https_site().Url("/")), test::kSitePage);

  std::string status;
  EXPECT_EQ(install.Cli("status", &status), 0);
  EXPECT_NE(status.find("connected, ss server 101"), std::string::npos) << status;
  EXPECT_NE(status.find("premium@demo.quorvex.test"), std::string::npos) << status;
  // A second client of the same installation must not take the settings back from under it.
  EXPECT_EQ(install.Cli("restore-proxy"), 1);

  EXPECT_EQ(Disconnect(connect), 0) << connect.Output();
  EXPECT_NE(connect.Output().find("disconnected"), std::string::npos);
  EXPECT_FALSE(test::PortOpen(install.http_proxy_port()));
  EXPECT_EQ(test::DesktopProxyDump(), before);
  EXPECT_EQ(test::ConnectRequestsOfType(world_.service(), 2), 1);
  EXPECT_FALSE(FileExists(install.dir() + "connection.json"));
  EXPECT_EQ(install.Cli("status", &status), 0);
  EXPECT_NE(status.find("not connected"), std::string::npos) << status;
}

TEST_F(ConnectFlow, VmessCarriesTrafficThroughTheCoreAndStopsIt) {
  ClientInstall install(world_);
  test::SetUsersOwnProxy();
  const std::string before = test::DesktopProxyDump();
  ASSERT_TRUE(install.SignIn());
  ASSERT_FALSE(test::PortOpen(kCoreSocksPort)) << "another program holds the core's port 10808";

  ChildProcess connect;
  const std::string line = Connect(install, connect, {"221"});
  ASSERT_NE(line, "") << connect.Output() << ReadFileText(install.dir() + "connect.err");
  EXPECT_NE(line.find("connected vmess server 221"), std::string::npos) << line;
  EXPECT_NE(line.find("SOCKS port 10808"), std::string::npos) << line;
  EXPECT_FALSE(FileExists(install.dir() + "quorproxy/config.json"));  // read by the core, then deleted
  EXPECT_EQ(test::FetchThroughProxy(install.http_proxy_port(), world_.http_site().Url("/")), test::kSitePage);
  EXPECT_EQ(test::FetchThroughProxy(install.http_proxy_port(), world_.https_site().Url("/")), test::kSitePage);

  EXPECT_EQ(Disconnect(connect), 0) << connect.Output();
  EXPECT_TRUE(test::WaitPortClosed(kCoreSocksPort));
  EXPECT_FALSE(test::PortOpen(install.http_proxy_port()));
  EXPECT_FALSE(FileExists(install.dir() + "quorproxy/config.json"));
  EXPECT_EQ(test::DesktopProxyDump(), before);
}

TEST_F(ConnectFlow, FailedVmessTunnelTestLeavesNothingBehind) {
  ClientInstall install(world_);
  test::ScopedEnv unreachable("QUORVEX_TUNNEL_TEST_URL",
                              "https://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/robots.txt");
  test::SetUsersOwnProxy();
  const std::string before = test::DesktopProxyDump();
  ASSERT_TRUE(install.SignIn());

  std::string output;
  EXPECT_EQ(install.Cli("connect 221", &output), 1);
  EXPECT_NE(output.find("The selected node is not available,please re-select"), std::string::npos) << output;
  EXPECT_FALSE(test::PortOpen(kCoreSocksPort));
  EXPECT_FALSE(test::PortOpen(install.http_proxy_port()));
  EXPECT_FALSE(FileExists(install.dir() + "quorproxy/config.json"));
  EXPECT_EQ(test::DesktopProxyDump(), before);
  EXPECT_EQ(test::ConnectRequestsOfType(world_.service(), 3), 1);
}

TEST_F(ConnectFlow, KilledClientIsPutRightByTheNextStart) {
  ClientInstall install(world_);
  test::SetUsersOwnProxy();
  const std::string before = test::DesktopProxyDump();
  ASSERT_TRUE(install.SignIn());
  ChildProcess connect;
  ASSERT_NE(Connect(install, connect, {"221"}), "") << connect.Output();

  ASSERT_EQ(connect.Stop(SIGKILL), -1);  // ended by the signal
  // privoxy and the core die with the client that started them.
  EXPECT_TRUE(test::WaitPortClosed(install.http_proxy_port()));
  EXPECT_TRUE(test::WaitPortClosed(kCoreSocksPort));
  // The desktop still points at the dead proxy until the next start.
  EXPECT_EQ(test::Gsetting("org.gnome.system.proxy", "mode"), "'manual'");

  std::string output;
  EXPECT_EQ(install.Cli("restore-proxy", &output), 0) << output;
  EXPECT_NE(output.find("restored"), std::string::npos) << output;
  EXPECT_EQ(test::DesktopProxyDump(), before);
  EXPECT_EQ(install.Cli("restore-proxy", &output), 0);
  EXPECT_NE(output.find("Nothing to restore"), std::string::npos) << output;
}

TEST_F(ConnectFlow, ModeSwitchReachesTheDesktop) {
  ClientInstall install(world_);
  ASSERT_TRUE(install.SignIn());
  {
    ChildProcess connect;
    ASSERT_NE(Connect(install, connect, {"101", "--pac"}), "") << connect.Output();
    EXPECT_EQ(test::Gsetting("org.gnome.system.proxy", "mode"), "'auto'");
    // Served over loopback HTTP while connected (Chromium refuses file:// PAC URLs).
    const std::string url = test::Gsetting("org.gnome.system.proxy", "autoconfig-url");
    const std::string prefix = "'http://127.0.0.1:";
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    const size_t pathStart = url.find('/', prefix.size());
    ASSERT_NE(pathStart, std::string::npos) << url;
    httplib::Client server("127.0.0.1", std::atoi(url.substr(prefix.size(), pathStart - prefix.size()).c_str()));
    const auto fetched = server.Get(url.substr(pathStart, url.size() - 1 - pathStart));
    ASSERT_TRUE(fetched && fetched->status == 200) << url;
    const std::string pac = fetched->body;
    EXPECT_NE(pac.find("PROXY 127.0.0.1:" + std::to_string(install.http_proxy_port())), std::string::npos) << pac;
    EXPECT_EQ(Disconnect(connect), 0);
  }
  {
    ChildProcess connect;
    ASSERT_NE(Connect(install, connect, {"101", "--global"}), "") << connect.Output();
    EXPECT_EQ(test::Gsetting("org.gnome.system.proxy", "mode"), "'manual'");
    EXPECT_EQ(Disconnect(connect), 0);
  }
  EXPECT_EQ(test::Gsetting("org.gnome.system.proxy", "mode"), "'none'");
}

// A fault of this machine is not the server's: it is said as it is and never reported.
TEST_F(ConnectFlow, WithoutTheEngineTheClientSaysSoAndReportsNothing) {
  ClientInstall install(world_, /*with_engine=*/false);
  const std::string before = test::DesktopProxyDump();
  ASSERT_TRUE(install.SignIn());
  std::string output;
  EXPECT_EQ(install.Cli("connect 101", &output), 1);
  EXPECT_NE(output.find("The tunnel engine (liblinks.so) could not be loaded"), std::string::npos) << output;
  EXPECT_EQ(output.find("not available"), std::string::npos) << output;
  EXPECT_EQ(test::ConnectRequestsOfType(world_.service(), 3), 0);
  EXPECT_EQ(test::DesktopProxyDump(), before);
}

// Other proxy clients listen on 10808 by default: their proxy must never receive the user's
// traffic in place of our core, even when it would carry the tunnel test.
TEST_F(ConnectFlow, CorePortHeldByAnotherProgramIsNamedAndNothingRuns) {
  ClientInstall install(world_);
  test::SetUsersOwnProxy();
  const std::string before = test::DesktopProxyDump();
  ASSERT_TRUE(install.SignIn());
  test::ForeignSocksRelay foreign(kCoreSocksPort);
  ASSERT_TRUE(foreign.Listening()) << "another program holds the core's port 10808";

  std::string output;
  EXPECT_EQ(install.Cli("connect 221", &output), 1) << output;
  EXPECT_NE(output.find("Port 127.0.0.1:10808, which the VMess core needs, is in use by"), std::string::npos)
      << output;
  EXPECT_NE(output.find("(pid " + std::to_string(::getpid()) + ")"), std::string::npos) << output;
  EXPECT_EQ(foreign.Connections(), 0);
  EXPECT_FALSE(FileExists(install.dir() + "quorproxy/config.json"));
  ExpectNothingLeft(install, before);
}

// A desktop whose proxy settings cannot be saved or changed ends the connect with a message
// and nothing left running, instead of a "connected" that carries nothing.
TEST_F(ConnectFlow, DesktopThatCannotBeSwitchedEndsTheConnect) {
  test::TempFolder no_schemas("no-schemas");
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool without_schemas;
    bool without_pac;
  } cases[] = {
      {"no proxy schema", {"101"}, true, false},
      {"PAC file missing", {"101", "--pac"}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClientInstall install(world_);
    test::SetUsersOwnProxy();
    const std::string before = test::DesktopProxyDump();
    ASSERT_TRUE(install.SignIn());
    if (c.without_pac) {
      ASSERT_TRUE(DeleteFileAt(install.dir() + "bak.pac"));
    }
    ChildProcess connect;
    {
      std::vector<std::unique_ptr<test::ScopedEnv>> schemas;
      if (c.without_schemas) {
        schemas.push_back(std::make_unique<test::ScopedEnv>("GSETTINGS_SCHEMA_DIR", no_schemas.Path()));
        schemas.push_back(std::make_unique<test::ScopedEnv>("XDG_DATA_DIRS", no_schemas.Path()));
      }
      ASSERT_TRUE(install.StartConnect(connect, c.args));
    }
    // Signal 0 only waits: a connect that wrongly succeeds is ended after the limit.
    EXPECT_EQ(connect.Stop(0, kConnectLimit), 1) << connect.Output();
    EXPECT_EQ(connect.Output().find("connected "), std::string::npos) << connect.Output();
    EXPECT_NE(connect.Output().find("VPN was not switched on"), std::string::npos) << connect.Output();
    ExpectNothingLeft(install, before);
  }
}

// Whole-machine mode that cannot be had (no helper running; a VMess server, which has no UDP
// gateway) ends the connect with the reason, the desktop as it was, nothing running and
// nothing reported against the server.
TEST_F(ConnectFlow, WholeMachineModeThatCannotBeHadLeavesNothingRunning) {
  test::TempFolder no_helper("no-netd");
  test::ScopedEnv socket("QUORVEX_NETD_SOCKET", no_helper.Path() + "netd.sock");
  const struct {
    const char* server;
    const char* said;
  } cases[] = {
      {"101", "Whole-machine mode could not be switched on: quorvex-netd does not answer on "},
      {"221", "Whole-machine mode needs a Shadowsocks server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    ClientInstall install(world_);
    test::SetUsersOwnProxy();
    const std::string before = test::DesktopProxyDump();
    ASSERT_TRUE(install.SignIn());
    std::string output;
    EXPECT_EQ(install.Cli(std::string("connect ") + c.server + " --whole-machine", &output), 1) << output;
    EXPECT_NE(output.find(c.said), std::string::npos) << output;
    EXPECT_FALSE(test::PortOpen(kCoreSocksPort));
    ExpectNothingLeft(install, before);
    // The next connect may take the tunnel: the lock went with the failure.
    EXPECT_EQ(install.Cli("status", &output), 0);
    EXPECT_NE(output.find("connection:    not connected"), std::string::npos) << output;
  }
}

// Outcomes of an in-process connection control, in the order its worker posts them.
class Outcomes {
 public:
  CConnectionControl::ResultSink Sink() {
    return [this](std::unique_ptr<TaskResult> result) {
      std::lock_guard<std::mutex> guard(lock_);
      codes_.push_back(result->code);
      arrived_.notify_all();
    };
  }
  // The next outcome's code; 99 when none came in time.
  int32_t Next() {
    std::unique_lock<std::mutex> guard(lock_);
    if (!arrived_.wait_for(guard, kConnectLimit, [this] { return !codes_.empty(); })) return 99;
    const int32_t code = codes_.front();
    codes_.pop_front();
    return code;
  }

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<int32_t> codes_;
};

// Settings that cannot be put back keep everything running (the desktop would point at a
// closed port otherwise) and the saved record, until a later try succeeds; one failed
// change of mode is said, not swallowed.
TEST_F(ConnectFlow, FailedRestoreKeepsTheTunnelUntilItSucceeds) {
  ClientInstall install(world_);
  auto owned = std::make_unique<test::FakeDesktopProxy>();
  test::FakeDesktopProxy& desktop = *owned;
  desktop.current = test::UsersOwnProxy();
  Outcomes outcomes;
  const std::unique_ptr<CConnectionControl> in_process = InProcessControl(install, outcomes.Sink(), std::move(owned));
  CConnectionControl& control = *in_process;
  control.StartConnectWorker(kActionConnect, "101");
  ASSERT_EQ(outcomes.Next(), kTunnelUp);
  ASSERT_TRUE(FileExists(install.dir() + "connection.json"));

  desktop.available = false;
  control.StartConnectWorker(kActionDisconnect, "101");
  EXPECT_EQ(outcomes.Next(), kLocalFailure);
  EXPECT_TRUE(control.tunnel_up());
  EXPECT_TRUE(test::PortOpen(install.http_proxy_port()));
  EXPECT_TRUE(FileExists(install.dir() + "proxy-saved.json"));
  EXPECT_TRUE(FileExists(install.dir() + "connection.json"));
  EXPECT_EQ(control.LocalTeardown(), TeardownResult::kRestoreFailed);
  EXPECT_TRUE(test::PortOpen(install.http_proxy_port()));

  desktop.available = true;
  control.StartConnectWorker(kActionDisconnect, "101");
  EXPECT_EQ(outcomes.Next(), kTunnelDown);
  EXPECT_FALSE(control.tunnel_up());
  EXPECT_EQ(desktop.current, test::UsersOwnProxy());
  EXPECT_FALSE(test::PortOpen(install.http_proxy_port()));
  EXPECT_FALSE(FileExists(install.dir() + "proxy-saved.json"));
  EXPECT_FALSE(FileExists(install.dir() + "connection.json"));
}

// A mode switch takes its turn with connects and disconnects: one made while the connect is
// under way reaches the desktop once the tunnel is up; one made while the tunnel goes down
// leaves the user's settings restored.
TEST_F(ConnectFlow, ModeSwitchesTakeTurnsWithConnectAndDisconnect) {
  ClientInstall install(world_);
  Outcomes outcomes;
  const std::unique_ptr<CConnectionControl> in_process = InProcessControl(install, outcomes.Sink(), CreateDesktopProxy());
  CConnectionControl& control = *in_process;
  test::SetUsersOwnProxy();
  const std::string before = test::DesktopProxyDump();

  control.StartConnectWorker(kActionConnect, "101");
  control.SetGlobalMode(false);
  ASSERT_EQ(outcomes.Next(), kTunnelUp);
  control.WaitForWorkers();
  EXPECT_EQ(test::Gsetting("org.gnome.system.proxy", "mode"), "'auto'");

  control.StartConnectWorker(kActionDisconnect, "101");
  control.SetGlobalMode(true);
  EXPECT_EQ(outcomes.Next(), kTunnelDown);
  control.WaitForWorkers();
  EXPECT_EQ(test::DesktopProxyDump(), before);
}

// However the terminal ends a connect, the tunnel goes down: the user's settings come back and
// no core stays on the port.
TEST_F(ConnectFlow, EverySignalThatEndsConnectSwitchesTheTunnelOff) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    ClientInstall install(world_);
    test::SetUsersOwnProxy();
    const std::string before = test::DesktopProxyDump();
    ASSERT_TRUE(install.SignIn());
    ChildProcess connect;
    ASSERT_NE(Connect(install, connect, {"221"}), "") << connect.Output();
    EXPECT_EQ(connect.Stop(signal, 20000ms), 0) << connect.Output();
    EXPECT_TRUE(test::WaitPortClosed(kCoreSocksPort));
    EXPECT_FALSE(test::PortOpen(install.http_proxy_port()));
    EXPECT_FALSE(FileExists(install.dir() + "connection.json"));
    EXPECT_FALSE(FileExists(install.dir() + "quorproxy/core.pid"));
    EXPECT_EQ(test::DesktopProxyDump(), before);
  }
}

TEST_F(ConnectFlow, PingListsEveryServerWithItsMethod) {
  ClientInstall install(world_);
  ASSERT_TRUE(install.SignIn());
  std::string output;
  ASSERT_EQ(install.Cli("ping", &output), 0) << output;
  int rows = 0;
  for (size_t at = output.find("ms  "); at != std::string::npos; at = output.find("ms  ", at + 1)) ++rows;
  EXPECT_EQ(rows, 11) << output;
  EXPECT_TRUE(output.find("  tcp\n") != std::string::npos || output.find("  icmp\n") != std::string::npos) << output;
  EXPECT_EQ(output.find(" 1000ms"), std::string::npos) << output;  // every loopback server answers
}

TEST_F(ConnectFlow, CheckUpdateListsTheFilesThatDiffer) {
  ClientInstall install(world_);
  std::string output;
  ASSERT_EQ(install.Cli("check-update", &output), 0) << output;
  EXPECT_NE(output.find("differ from the current release"), std::string::npos) << output;
  EXPECT_TRUE(FileExists(install.dir() + "update.json"));
  // A folder in its place: the description cannot be written, and the command says so.
  ASSERT_TRUE(DeleteFileAt(install.dir() + "update.json"));
  ASSERT_TRUE(CreateFolders(install.dir() + "update.json/"));
  EXPECT_EQ(install.Cli("check-update", &output), 1) << output;
  EXPECT_NE(output.find("update.json could not be written"), std::string::npos) << output;
  EXPECT_EQ(output.find("written to"), std::string::npos) << output;
}

// Accounts whose answers are not what the client expects, and one whose disconnect is refused.
class ConnectAnswers : public ConnectFlow {
 protected:
  std::string Data() override {
    const auto hooked = [](const char* user, const std::string& hook) {
      return std::string(R"({"email": ")") + user +
             R"(@demo.quorvex.test", "password": "demo-hook-1", "group": "vip", )"
             R"("expires": "2099-12-31 23:59:59", )" +
             hook + "}";
    };
    return test::DataWithAccounts(
        folder_.Path(),
        {hooked("unreachable", R"("connect_answer": {"status": 1, "ctype": "ss", "ip": "127.0.0.1", "port": )" +
                                   std::to_string(test::UnusedPort()) +
                                   R"(, "password": "x", "method": "aes-256-cfb"})"),
         hooked("nomembers", R"("connect_answer": {"status": 1})"),
         hooked("badlink", R"("connect_answer": {"status": 1, "ctype": "vmess", "vmess": "vmess://not base64 json"})"),
         hooked("badport", R"("connect_answer": {"status": 1, "ctype": "ss", "ip": "127.0.0.1", "port": "eighty",)"
                           R"( "password": "x", "method": "aes-256-cfb"})"),
         hooked("badctype", R"("connect_answer": {"status": 1, "ctype": "wireguard"})"),
         // A server that answers, with a method no client can speak.
         hooked("badmethod", R"("connect_answer": {"status": 1, "ctype": "ss", "ip": "127.0.0.1", "port": )" +
                                 std::to_string(open_port_.Port()) + R"(, "password": "x", "method": "rot13"})"),
         hooked("refused", R"("disconnect": {"status": 0, "message": "Disconnect refused by the test."})"),
         // An address whose far end drops everything (only inside the namespace of
         // in_namespace.sh; elsewhere the loopback stand-in refuses at once).
         hooked("silent", R"("connect_answer": {"status": 1, "ctype": "ss", "ip": ")" + SilentAddress() +
                              R"(", "port": 8388, "password": "x", "method": "aes-256-cfb"})")});
  }
  static std::string SilentAddress() {
    const char* silent = std::getenv("QUORVEX_TEST_SILENT_ADDRESS");
    return silent != nullptr ? silent : "127.0.0.1";
  }
  bool SignInAs(ClientInstall& install, const std::string& user) {
    WriteFileText(install.dir() + "hook.pw", "demo-hook-1\n");
    return install.Cli("signin " + user + "@demo.quorvex.test --password-file hook.pw") == 0;
  }
  test::TempFolder folder_{"answers"};
  EchoServer open_port_;
};

TEST_F(ConnectAnswers, UnusableAnswersEndWithoutHalfConfiguredProxy) {
  const struct {
    const char* user;
    const char* shown;  // what the user sees
    int reports;        // report requests (type 3) that follow
  } cases[] = {
      {"unreachable", "The selected node is not available,please re-select", 1},
      {"badlink", "The selected node is not available,please re-select", 1},
      {"badport", "The selected node is not available,please re-select", 1},
      {"badmethod", "The selected node is not available,please re-select", 1},
      {"nomembers", "started nothing", 0},
      {"badctype", "started nothing", 0},
  };
  int reports = 0;
  for (const auto& c : cases) {
    ClientInstall install(world_);
    test::SetUsersOwnProxy();
    const std::string before = test::DesktopProxyDump();
    ASSERT_TRUE(SignInAs(install, c.user)) << c.user;
    std::string output;
    EXPECT_EQ(install.Cli("connect", &output), 1) << c.user << "\n" << output;
    EXPECT_NE(output.find(c.shown), std::string::npos) << c.user << "\n" << output;
    reports += c.reports;
    EXPECT_EQ(test::ConnectRequestsOfType(world_.service(), 3), reports) << c.user;
    EXPECT_EQ(test::DesktopProxyDump(), before) << c.user;
    EXPECT_FALSE(test::PortOpen(install.http_proxy_port())) << c.user;
  }
}

TEST_F(ConnectAnswers, RefusedDisconnectKeepsTheTunnelUntilTheProgramEnds) {
  ClientInstall install(world_);
  test::SetUsersOwnProxy();
  const std::string before = test::DesktopProxyDump();
  ASSERT_TRUE(SignInAs(install, "refused"));
  ChildProcess connect;
  ASSERT_NE(Connect(install, connect, {"101"}), "") << connect.Output();

  ASSERT_EQ(kill(connect.Pid(), SIGTERM), 0);
  EXPECT_NE(connect.WaitForLine("Disconnect refused by the test.", kConnectLimit), "") << connect.Output();
  EXPECT_NE(connect.WaitForLine("The tunnel stays up", kConnectLimit), "") << connect.Output();
  EXPECT_EQ(test::FetchThroughProxy(install.http_proxy_port(), world_.http_site().Url("/")), test::kSitePage);

  EXPECT_EQ(Disconnect(connect), 1);
  EXPECT_FALSE(test::PortOpen(install.http_proxy_port()));
  EXPECT_EQ(test::DesktopProxyDump(), before);
}

// Runs only inside the network namespace of in_namespace.sh (its own CTest entry), where
// QUORVEX_TEST_SILENT_ADDRESS never answers: neither the ping nor the connect check gets a
// reply within 1000 ms.
TEST_F(ConnectAnswers, DISABLED_SilentServerIsReportedOnce) {
  ASSERT_NE(std::getenv("QUORVEX_TEST_SILENT_ADDRESS"), nullptr) << "run through in_namespace.sh";
  ClientInstall install(world_);
  test::SetUsersOwnProxy();
  const std::string before = test::DesktopProxyDump();
  ASSERT_TRUE(SignInAs(install, "silent"));
  std::string output;
  EXPECT_EQ(install.Cli("connect", &output), 1) << output;
  EXPECT_NE(output.find("The selected node is not available,please re-select"), std::string::npos) << output;
  EXPECT_EQ(test::ConnectRequestsOfType(world_.service(), 3), 1);
  EXPECT_EQ(test::DesktopProxyDump(), before);
}

}  // namespace
}  // namespace quorvex
