// libsysproxy.so and libsysproxy-stop.so as the client uses them: loaded with dlopen, the
// proxy started from short-lived worker threads, real privoxy and curl, a SOCKS 5 server of
// the test's own.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "loopback_site.h"
#include "socks5_recording_server.h"
#include "support/loopback.h"
#include "sysproxy/desktop_proxy.h"
#include "sysproxy_test_support.h"

namespace {

using namespace std::chrono_literals;
using quorvex::DesktopProxySettings;
using quorvex::ProxyEndpoint;

constexpr const char* kSiteName = "site.quorvex.test";  // resolvable only by the test's SOCKS server
constexpr size_t kPayloadSize = 300 * 1024;

// The client starts the proxy from a connect worker that ends right after; privoxy must
// outlive that thread.
int StartFromWorker(int socksVersion, const char* socksHost, int socksPort, const char* user, const char* password,
                    const char* listenHost, int listenPort, const char* pac) {
  int result = -1;
  std::thread worker([&] {
    result = Sysproxy().start_privoxy(socksVersion, socksHost, socksPort, user, password, listenHost, listenPort, pac);
  });
  worker.join();
  return result;
}

std::vector<std::string> RunFolders() {
  std::vector<std::string> folders;
  for (const auto& entry : std::filesystem::directory_iterator(SuiteFolder() + "/runtime"))
    folders.push_back(entry.path().string());
  return folders;
}

class PrivoxyTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Sysproxy().start_privoxy, nullptr);
    ASSERT_NE(Sysproxy().ChangeSystemProxy, nullptr);
    ASSERT_NE(Sysproxy().stop_proxy, nullptr);
    listenPort_ = FreeTcpPort();
    socks_ = std::make_unique<Socks5RecordingServer>(std::map<std::string, std::string>{{kSiteName, "127.0.0.1"}});
    ASSERT_NE(socks_->Port(), 0);
  }

  void TearDown() override {
    Sysproxy().stop_proxy();
    EXPECT_TRUE(PrivoxyChildrenOf(getpid()).empty());
    EXPECT_TRUE(RunFolders().empty());
  }

  int Start(int listenPort, const std::string& pac = SHIPPED_PAC) {
    return StartFromWorker(5, "127.0.0.1", socks_->Port(), "", "", "127.0.0.1", listenPort, pac.c_str());
  }

  // The one privoxy this process runs, or -1.
  static pid_t OnlyPrivoxy() {
    std::vector<pid_t> children = PrivoxyChildrenOf(getpid());
    return children.size() == 1 ? children[0] : -1;
  }

  int listenPort_ = 0;
  std::unique_ptr<Socks5RecordingServer> socks_;
};

TEST_F(PrivoxyTest, PagesPassUnchangedAndNamesAreResolvedBySocksServer) {
  ASSERT_EQ(Start(listenPort_), 1);
  const SiteCertificate& certificate = CertificateFor(SuiteFolder(), kSiteName);
  ASSERT_FALSE(certificate.certificate_path.empty());
  struct Case {
    const char* scheme;
    bool tls;
  };
  for (const Case& row : {Case{"http", false}, Case{"https", true}}) {
    SCOPED_TRACE(row.scheme);
    std::string payload = RandomPayload(kPayloadSize, row.tls ? 2 : 1);
    LoopbackSite site(payload, row.tls ? &certificate : nullptr);
    ASSERT_GT(site.Port(), 0);
    std::string url = std::string(row.scheme) + "://" + kSiteName + ":" + std::to_string(site.Port()) + "/payload";
    std::string body;
    int status =
        RunProgram({"curl", "-sS", "--fail", "--max-time", "20", "--noproxy", "", "--proxy",
                    "http://127.0.0.1:" + std::to_string(listenPort_), "--cacert", certificate.certificate_path, url},
                   &body);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(body == payload) << "body of " << body.size() << " bytes differs";
    std::vector<std::string> hosts = site.HostHeaders();
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0], std::string(kSiteName) + ":" + std::to_string(site.Port()));
    bool nameSeen = false;
    for (const SocksRequest& request : socks_->Requests())
      if (request.port == site.Port()) {
        EXPECT_EQ(request.atyp, 3);
        EXPECT_EQ(request.host, kSiteName);
        nameSeen = true;
      }
    EXPECT_TRUE(nameSeen);
  }
}

TEST_F(PrivoxyTest, StopEndsPrivoxyClosesThePortAndRemovesItsFolder) {
  ASSERT_EQ(Start(listenPort_), 1);
  pid_t privoxy = OnlyPrivoxy();
  ASSERT_GT(privoxy, 0);
  std::string folder = ConfigFolderOf(privoxy);
  ASSERT_EQ(std::filesystem::path(folder).parent_path(), SuiteFolder() + "/runtime");
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(PortAccepts(listenPort_));

  Sysproxy().stop_proxy();
  EXPECT_TRUE(ProcessEnded(privoxy));
  EXPECT_FALSE(PortAccepts(listenPort_));
  EXPECT_FALSE(std::filesystem::exists(folder));
  Sysproxy().stop_proxy();  // a second stop finds nothing to do
  EXPECT_EQ(Sysproxy().ChangeSystemProxy(0), 0) << "the desktop must not point at a stopped proxy";
}

// A descriptor of the client left open in privoxy (the engine's listening socket, say) would
// keep it alive after the client closed it.
TEST_F(PrivoxyTest, PrivoxyHoldsNoDescriptorOfTheClient) {
  int inherited[2];
  ASSERT_EQ(pipe(inherited), 0);  // without close-on-exec, as careless code would open it
  auto target = [](const std::string& link) {
    std::error_code error;
    std::string text = std::filesystem::read_symlink(link, error).string();
    return error ? "" : text;
  };
  std::string pipeName = target("/proc/self/fd/" + std::to_string(inherited[0]));
  ASSERT_EQ(Start(listenPort_), 1);
  pid_t privoxy = OnlyPrivoxy();
  ASSERT_GT(privoxy, 0);
  std::vector<std::string> held;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(privoxy) + "/fd"))
    held.push_back(target(entry.path().string()));
  close(inherited[0]);
  close(inherited[1]);
  EXPECT_FALSE(held.empty());
  EXPECT_EQ(std::count(held.begin(), held.end(), pipeName), 0);
  EXPECT_EQ(target("/proc/" + std::to_string(privoxy) + "/fd/0"), "/dev/null");
}

// A client that waits for SIGTERM with sigwait blocks it in every thread, and network code
// ignores SIGPIPE; privoxy must still end on stop_proxy's SIGTERM.
TEST_F(PrivoxyTest, PrivoxyTakesSigtermWhateverTheClientBlocksOrIgnores) {
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
  struct sigaction ignore {
  }, previousHup{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &previousHup);
  int started = Start(listenPort_);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  sigaction(SIGHUP, &previousHup, nullptr);
  ASSERT_EQ(started, 1);
  pid_t privoxy = OnlyPrivoxy();
  ASSERT_GT(privoxy, 0);
  // Signal sets in /proc/PID/status are hexadecimal masks, bit n-1 for signal n.
  auto mask = [&](const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(privoxy) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    return ~0ull;
  };
  const unsigned long long term = 1ull << (SIGTERM - 1);
  const unsigned long long hup = 1ull << (SIGHUP - 1);
  EXPECT_EQ(mask("SigIgn") & (term | hup), 0u);
  // Blocked is judged by the outcome: privoxy masks SIGTERM for moments of its own, so its
  // mask at one instant says nothing, but an inherited block would keep it running.
  ASSERT_EQ(kill(privoxy, SIGTERM), 0);
  EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(privoxy); }, 5000ms));
}

TEST_F(PrivoxyTest, StartingAgainReplacesTheRunningProxy) {
  ASSERT_EQ(Start(listenPort_), 1);
  pid_t first = OnlyPrivoxy();
  std::string firstFolder = ConfigFolderOf(first);
  int secondPort = FreeTcpPort();
  ASSERT_EQ(Start(secondPort), 1);
  EXPECT_TRUE(ProcessEnded(first));
  EXPECT_FALSE(std::filesystem::exists(firstFolder));
  EXPECT_GT(OnlyPrivoxy(), 0);
  EXPECT_TRUE(PortAccepts(secondPort));
  EXPECT_EQ(RunFolders().size(), 1u);
  // A reconnect takes the first port again at once.
  ASSERT_EQ(Start(listenPort_), 1);
  EXPECT_FALSE(PortAccepts(secondPort));
  EXPECT_EQ(RunFolders().size(), 1u);
}

TEST_F(PrivoxyTest, StartFailsCleanlyWhenAnotherProgramHoldsThePort) {
  int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(holder, 4), 0);
  socklen_t length = sizeof(address);
  getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
  EXPECT_EQ(Start(ntohs(address.sin_port)), 0);
  close(holder);
  EXPECT_TRUE(PrivoxyChildrenOf(getpid()).empty());
  EXPECT_TRUE(RunFolders().empty());
}

TEST_F(PrivoxyTest, RequestsThatCannotBeWrittenAsAConfigurationAreRefused) {
  int socksPort = socks_->Port();
  struct Case {
    const char* why;
    int version;
    const char* socksHost;
    int socksPort;
    const char* user;
    const char* password;
    const char* listenHost;
  };
  const Case cases[] = {
      {"unknown SOCKS version", 6, "127.0.0.1", socksPort, "", "", "127.0.0.1"},
      {"SOCKS port 0", 5, "127.0.0.1", 0, "", "", "127.0.0.1"},
      {"SOCKS port too large", 5, "127.0.0.1", 70000, "", "", "127.0.0.1"},
      {"no SOCKS host", 5, nullptr, socksPort, "", "", "127.0.0.1"},
      {"blank in SOCKS host", 5, "127.0.0.1 .", socksPort, "", "", "127.0.0.1"},
      {"line break in password", 5, "127.0.0.1", socksPort, "u", "p\nlisten-address 0.0.0.0:1", "127.0.0.1"},
      {"comment sign in user", 5, "127.0.0.1", socksPort, "u#x", "p", "127.0.0.1"},
      {"password without user", 5, "127.0.0.1", socksPort, "", "p", "127.0.0.1"},
      {"listen host not an address", 5, "127.0.0.1", socksPort, "", "", "localhost"},
      {"no listen host", 5, "127.0.0.1", socksPort, "", "", nullptr},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(StartFromWorker(row.version, row.socksHost, row.socksPort, row.user, row.password, row.listenHost,
                              listenPort_, SHIPPED_PAC),
              0);
    EXPECT_TRUE(PrivoxyChildrenOf(getpid()).empty());
    EXPECT_TRUE(RunFolders().empty());
  }
  EXPECT_EQ(StartFromWorker(5, "127.0.0.1", socksPort, "", "", "127.0.0.1", 0, SHIPPED_PAC), 0);
}

// The desktop setting the tests start from: a user's own manual proxy with an ignore list.
DesktopProxySettings UsersOwnSettings() {
  DesktopProxySettings own;
  own.mode = "manual";
  own.autoconfig_url = "http://wpad.example/own.pac";
  own.ignore_hosts = {"localhost", "*.corp.example", "10.0.0.0/8"};
  own.http = {"proxy.corp.example", 3128};
  own.https = {"proxy.corp.example", 3129};
  own.ftp = {"ftp-proxy.corp.example", 2121};
  own.socks = {"socks.corp.example", 1080};
  return own;
}

class ChangeSystemProxyTest : public PrivoxyTest {
 protected:
  void SetUp() override {
    PrivoxyTest::SetUp();
    desktop_ = quorvex::CreateDesktopProxy();
    ASSERT_TRUE(desktop_->Write(UsersOwnSettings()));
  }
  DesktopProxySettings ReadBack() {
    DesktopProxySettings settings;
    EXPECT_TRUE(desktop_->Read(settings));
    return settings;
  }
  std::unique_ptr<quorvex::CDesktopProxy> desktop_;
};

TEST_F(ChangeSystemProxyTest, ManualPointsHttpAndHttpsAtTheProxyAndKeepsTheRest) {
  ASSERT_EQ(Start(listenPort_), 1);
  ASSERT_EQ(Sysproxy().ChangeSystemProxy(0), 1);
  DesktopProxySettings expected = UsersOwnSettings();
  expected.http = expected.https = ProxyEndpoint{"127.0.0.1", listenPort_};
  EXPECT_EQ(ReadBack(), expected);
  EXPECT_EQ(GsettingsGet("org.gnome.system.proxy", "mode"), "'manual'");
  EXPECT_EQ(GsettingsGet("org.gnome.system.proxy.http", "host"), "'127.0.0.1'");
  EXPECT_EQ(GsettingsGet("org.gnome.system.proxy.https", "port"), std::to_string(listenPort_));
  EXPECT_EQ(GsettingsGet("org.gnome.system.proxy.socks", "host"), "'socks.corp.example'");
}

// What a browser gets from `url`, fetched directly (never through a proxy): the status
// ("000" when nothing answers) and the body.
struct Fetched {
  std::string status;
  std::string body;
  std::string mediaType;
};
Fetched Fetch(const std::string& url, bool post = false) {
  std::vector<std::string> argv = {"curl", "-sS", "--max-time", "10", "--noproxy", "*", "--path-as-is", "-o",
                                   SuiteFolder() + "/fetched", "-w", "%{http_code} %{content_type}", url};
  if (post) argv.insert(argv.end(), {"--data-binary", ""});
  std::string output;
  RunProgram(argv, &output);
  Fetched fetched;
  fetched.status = output.substr(0, 3);
  if (output.size() > 4) fetched.mediaType = output.substr(4);
  std::ifstream file(SuiteFolder() + "/fetched", std::ios::binary);
  fetched.body.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  std::filesystem::remove(SuiteFolder() + "/fetched");
  return fetched;
}

// Chromium refuses PAC scripts from file:// URLs (and then goes direct, around the tunnel):
// the desktop gets an http:// URL on loopback.
TEST_F(ChangeSystemProxyTest, AutomaticNamesAPacServedOverLoopbackHttpThatNamesTheRunningProxy) {
  ASSERT_EQ(Start(listenPort_), 1);
  ASSERT_EQ(Sysproxy().ChangeSystemProxy(1), 1);
  DesktopProxySettings settings = ReadBack();
  EXPECT_EQ(settings.mode, "auto");
  const std::string prefix = "http://127.0.0.1:";
  ASSERT_EQ(settings.autoconfig_url.rfind(prefix, 0), 0u) << settings.autoconfig_url;
  const std::string pacPath = "/bak.pac";
  ASSERT_GT(settings.autoconfig_url.size(), prefix.size() + pacPath.size());
  EXPECT_EQ(settings.autoconfig_url.substr(settings.autoconfig_url.size() - pacPath.size()), pacPath);
  EXPECT_EQ(GsettingsGet("org.gnome.system.proxy", "autoconfig-url"), "'" + settings.autoconfig_url + "'");
  DesktopProxySettings rest = settings;
  rest.mode = "manual";
  rest.autoconfig_url = UsersOwnSettings().autoconfig_url;
  EXPECT_EQ(rest, UsersOwnSettings()) << "only mode and URL change";

  // The test listens on a port other than the shipped 1881: the PAC handed out names it.
  Fetched pac = Fetch(settings.autoconfig_url);
  EXPECT_EQ(pac.status, "200");
  EXPECT_EQ(pac.mediaType, "application/x-ns-proxy-autoconfig");
  EXPECT_NE(pac.body.find("PROXY 127.0.0.1:" + std::to_string(listenPort_) + "\""), std::string::npos);
  EXPECT_EQ(pac.body.find(":1881"), std::string::npos);
  EXPECT_NE(pac.body.find("FindProxyForURL"), std::string::npos);

  // Switching back while connected takes effect at once.
  ASSERT_EQ(Sysproxy().ChangeSystemProxy(0), 1);
  EXPECT_EQ(GsettingsGet("org.gnome.system.proxy", "mode"), "'manual'");
}

TEST_F(ChangeSystemProxyTest, PacServerServesThatOneDocumentOnLoopbackOnly) {
  ASSERT_EQ(Start(listenPort_), 1);
  ASSERT_EQ(Sysproxy().ChangeSystemProxy(1), 1);
  const std::string url = ReadBack().autoconfig_url;
  const std::string origin = url.substr(0, url.rfind('/'));
  const std::string port = origin.substr(origin.rfind(':') + 1);
  struct Case {
    bool post;
    std::string url;
    const char* status;
  };
  const Case cases[] = {
      {false, url, "200"},
      {false, origin + "/", "404"},
      {false, origin + "/other.pac", "404"},
      {false, origin + "/bak.pac/", "404"},
      {false, origin + "/x/../bak.pac.bak", "404"},
      {false, origin + "/etc/passwd", "404"},
      {true, url, "404"},
      // Bound to 127.0.0.1 alone: other loopback addresses (and every outside one) get nothing.
      {false, "http://127.0.0.2:" + port + "/bak.pac", "000"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.post ? "POST " : "GET ") + row.url);
    EXPECT_EQ(Fetch(row.url, row.post).status, row.status);
  }
}

TEST_F(ChangeSystemProxyTest, PacServerLivesUntilStopEvenWhenPrivoxyDiesFirst) {
  ASSERT_EQ(Start(listenPort_), 1);
  ASSERT_EQ(Sysproxy().ChangeSystemProxy(1), 1);
  const std::string url = ReadBack().autoconfig_url;
  pid_t privoxy = OnlyPrivoxy();
  ASSERT_GT(privoxy, 0);
  kill(privoxy, SIGKILL);
  ASSERT_TRUE(WaitUntil([&] { return !PortAccepts(listenPort_); }, 5000ms));
  EXPECT_EQ(Sysproxy().ChangeSystemProxy(1), 0) << "privoxy died";
  // A browser that cannot fetch its PAC goes direct; one that can is sent to the dead port.
  EXPECT_EQ(Fetch(url).status, "200");
  Sysproxy().stop_proxy();
  EXPECT_EQ(Fetch(url).status, "000");

  // A new start serves from a new server; the old URL stays dead.
  ASSERT_EQ(Start(listenPort_), 1);
  ASSERT_EQ(Sysproxy().ChangeSystemProxy(1), 1);
  EXPECT_EQ(Fetch(ReadBack().autoconfig_url).status, "200");
  if (ReadBack().autoconfig_url != url) {
    EXPECT_EQ(Fetch(url).status, "000");
  }
}

TEST_F(ChangeSystemProxyTest, NothingChangesWithoutALiveProxyOrPacFile) {
  EXPECT_EQ(Sysproxy().ChangeSystemProxy(0), 0) << "nothing started";
  EXPECT_EQ(Sysproxy().ChangeSystemProxy(1), 0) << "nothing started";

  ASSERT_EQ(Start(listenPort_, SuiteFolder() + "/no-such.pac"), 1);
  EXPECT_EQ(Sysproxy().ChangeSystemProxy(1), 0) << "no PAC file";
  EXPECT_EQ(Sysproxy().ChangeSystemProxy(2), 0) << "unknown mode";

  ASSERT_EQ(Start(listenPort_), 1);
  pid_t privoxy = OnlyPrivoxy();
  ASSERT_GT(privoxy, 0);
  kill(privoxy, SIGKILL);
  ASSERT_TRUE(WaitUntil([&] { return !PortAccepts(listenPort_); }, 5000ms));
  EXPECT_EQ(Sysproxy().ChangeSystemProxy(0), 0) << "privoxy died: its port is dead";
  EXPECT_EQ(ReadBack(), UsersOwnSettings());
}

TEST_F(PrivoxyTest, PrivoxyDiesWithTheProcessThatStartedIt) {
  ChildProcess client;
  ASSERT_TRUE(client.Start(
      {SYSPROXY_HELPER, "start", std::to_string(socks_->Port()), std::to_string(listenPort_), SHIPPED_PAC}));
  ASSERT_EQ(client.WaitForLine("started", 10s), "started 1");
  std::vector<pid_t> children = PrivoxyChildrenOf(client.Pid());
  ASSERT_EQ(children.size(), 1u);
  pid_t privoxy = children[0];
  // The helper started it from a worker thread that has ended: privoxy still serves.
  EXPECT_TRUE(PortAccepts(listenPort_));
  EXPECT_FALSE(ProcessEnded(privoxy));
  std::string folder = ConfigFolderOf(privoxy);

  client.Stop(SIGKILL);
  EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(privoxy); }, 5000ms));
  // Nobody was left to remove the killed client's run folder; the next start does.
  EXPECT_TRUE(std::filesystem::exists(folder));
  ASSERT_EQ(Start(listenPort_), 1);
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(RunFolders().size(), 1u);
}

}  // namespace
