// The VMess core against the real v2ray: the generated document is accepted, carries traffic
// to a v2ray VMess server on loopback, and the core's process is started, recorded and ended
// without touching any other program. All tests here that start a core share the fixed SOCKS
// port 10808 and run one at a time.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/files.h"
#include "control/core_process.h"
#include "control/vmess_core.h"
#include "core_fixture.h"
#include "support/loopback.h"

namespace quorvex {
namespace {

using namespace quorvex::test;

constexpr auto kCoreReadyLimit = std::chrono::seconds(10);
constexpr auto kPortFreedLimit = std::chrono::seconds(5);

// A server nobody answers for: the core starts and listens all the same.
CVmessProfile UnansweredProfile() {
  CVmessProfile profile;
  profile.add = "127.0.0.1";
  profile.port = UnusedPort();
  profile.id = kServerUserId;
  return profile;
}

// Starts a core for UnansweredProfile(); its recorded pid, or 0.
pid_t StartUnansweredCore(const ProgramFolder& folder) {
  if (!WriteCoreConfig(folder.Path(), UnansweredProfile()) || StartCore(folder.Path()).outcome != CoreStartResult::kStarted) return 0;
  return ReadPidFile(folder.PidFile());
}

// Skips (visibly) when another program holds the core's fixed port: the core could not
// listen, and curl would reach the other program instead.
#define SKIP_UNLESS_CORE_PORT_FREE()                             \
  if (PortInUse(kCoreSocksPort))                                 \
  GTEST_SKIP() << "127.0.0.1:" << kCoreSocksPort                 \
               << " is held by another program; the core tests " \
                  "need it free"

struct ProfileCase {
  const char* name;
  std::string network;
  std::string tls;
  std::string host;
  std::string path;
};

void PrintTo(const ProfileCase& c, std::ostream* out) { *out << c.name; }

class CoreConfigAccepted : public testing::TestWithParam<ProfileCase> {};

TEST_P(CoreConfigAccepted, ByV2rayTest) {
  ProgramFolder folder;
  CVmessProfile profile;
  profile.add = "vm.example.net";
  profile.port = 443;
  profile.id = kServerUserId;
  profile.aid = 0;
  profile.net = GetParam().network;
  profile.tls = GetParam().tls;
  profile.host = GetParam().host;
  profile.path = GetParam().path;
  ASSERT_TRUE(WriteCoreConfig(folder.Path(), profile));
  std::string output;
  EXPECT_EQ(RunShell("v2ray -test -config '" + folder.Config() + "' 2>&1", &output), 0) << output;
}

INSTANTIATE_TEST_SUITE_P(Profiles, CoreConfigAccepted,
                         testing::Values(ProfileCase{"Tcp", "tcp", "", "", ""},
                                         ProfileCase{"WebSocket", "ws", "", "cdn.example.net", "/ray"},
                                         ProfileCase{"WebSocketTls", "ws", "tls", " cdn.example.net", "/r ay"}),
                         [](const testing::TestParamInfo<ProfileCase>& p) { return std::string(p.param.name); });

// The check above can fail: v2ray -test refuses a broken document.
TEST(CoreConfigAccepted, V2rayTestRefusesABrokenDocument) {
  ProgramFolder folder;
  ASSERT_EQ(WriteFileText(folder.Config(), R"({"inbounds":[{"port":"10808","protocol":"nonesuch"}]})"), 1);
  EXPECT_NE(RunShell("v2ray -test -config '" + folder.Config() + "' >/dev/null 2>&1"), 0);
}

struct TunnelCase {
  const char* name;
  std::string network;
  std::string server_path;
  std::string profile_path;  // as the share link gives it
};

void PrintTo(const TunnelCase& c, std::ostream* out) { *out << c.name; }

class CoreTunnel : public testing::TestWithParam<TunnelCase> {};

TEST_P(CoreTunnel, CarriesAPageAndStops) {
  SKIP_UNLESS_CORE_PORT_FREE();
  VmessServer server;
  ASSERT_TRUE(server.Start(GetParam().network, GetParam().server_path));
  WebSite site;
  ProgramFolder folder;
  CVmessProfile profile = server.Profile(GetParam().network);
  profile.path = GetParam().profile_path;
  ASSERT_TRUE(WriteCoreConfig(folder.Path(), profile));

  ASSERT_EQ(StartCore(folder.Path()).outcome, CoreStartResult::kStarted);
  EXPECT_FALSE(PathExists(folder.Config())) << "the configuration outlived the start";
  const pid_t core = ReadPidFile(folder.PidFile());
  ASSERT_GT(core, 0);
  EXPECT_EQ(ExecutableOf(core), folder.Launcher());
  ASSERT_TRUE(WaitUntil([] { return AcceptsConnections(kCoreSocksPort); }, kCoreReadyLimit));

  std::string page;
  const std::string url = "http://127.0.0.1:" + std::to_string(site.Port()) + "/page";
  EXPECT_EQ(RunShell("curl -sS --max-time 10 --socks5-hostname 127.0.0.1:10808 '" + url + "'", &page), 0);
  EXPECT_EQ(page, site.Body());
  // Through the VMess server, not by the core's own direct outbound.
  const std::string destination = "tcp:127.0.0.1:" + std::to_string(site.Port());
  EXPECT_TRUE(WaitUntil([&] { return server.AccessLog().find(destination) != std::string::npos; }, kCoreReadyLimit))
      << server.AccessLog();

  StopCore(folder.Path());
  EXPECT_FALSE(ProcessRunning(core));
  EXPECT_FALSE(PathExists(folder.PidFile()));
  EXPECT_TRUE(ChildrenNamed(::getpid(), "quorlink").empty()) << "the ended core was not collected";
  EXPECT_TRUE(WaitUntil([] { return !PortInUse(kCoreSocksPort); }, kPortFreedLimit)) << "v2ray outlived the core";
}

INSTANTIATE_TEST_SUITE_P(Networks, CoreTunnel,
                         testing::Values(TunnelCase{"Tcp", "tcp", "", ""},
                                         // blanks in a share link's path are not part of it
                                         TunnelCase{"WebSocket", "ws", "/raypath", "/ray path "}),
                         [](const testing::TestParamInfo<TunnelCase>& p) { return std::string(p.param.name); });

// A start that cannot happen leaves no configuration (it holds the server's user id) and no
// record behind.
TEST(CoreStart, FailedStartDeletesTheConfigurationAtOnce) {
  struct Case {
    const char* name;
    std::function<void(const ProgramFolder&)> prepare;
  };
  const std::vector<Case> cases = {
      {"launcher missing", [](const ProgramFolder&) {}},
      {"launcher not executable",
       [](const ProgramFolder& folder) { ASSERT_EQ(WriteFileText(folder.Launcher(), "#!/bin/sh\n", 0644), 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder(false);
    c.prepare(folder);
    ASSERT_TRUE(WriteCoreConfig(folder.Path(), UnansweredProfile()));
    EXPECT_EQ(StartCore(folder.Path()).outcome, CoreStartResult::kLocalFault);
    EXPECT_FALSE(PathExists(folder.Config()));
    EXPECT_FALSE(PathExists(folder.PidFile()));
  }
}

// A core that ends at once (here: a document it cannot read) refused the server's settings;
// it is collected and not recorded as running.
TEST(CoreStart, CoreThatEndsAtOnceIsCollected) {
  SKIP_UNLESS_CORE_PORT_FREE();
  ProgramFolder folder;
  ASSERT_EQ(WriteFileText(folder.Config(), "not a configuration\n"), 1);
  EXPECT_EQ(StartCore(folder.Path()).outcome, CoreStartResult::kRefused);
  EXPECT_FALSE(PathExists(folder.Config()));
  EXPECT_FALSE(PathExists(folder.PidFile()));
  EXPECT_TRUE(ChildrenNamed(::getpid(), "quorlink").empty()) << "a zombie core is left";
}

// A second start without a stop (a connect after a lost disconnect) replaces the core: the
// first one would hold the port, and its record would be lost.
TEST(CoreStart, ReplacesACoreStillRecorded) {
  SKIP_UNLESS_CORE_PORT_FREE();
  ProgramFolder folder;
  const pid_t first = StartUnansweredCore(folder);
  ASSERT_GT(first, 0);
  const pid_t second = StartUnansweredCore(folder);
  EXPECT_FALSE(ProcessRunning(first));
  ASSERT_GT(second, 0);
  EXPECT_NE(second, first);
  EXPECT_TRUE(ProcessRunning(second)) << "the new core could not take the port";
  EXPECT_TRUE(WaitUntil([] { return AcceptsConnections(kCoreSocksPort); }, kCoreReadyLimit));
  StopCore(folder.Path());
  EXPECT_FALSE(ProcessRunning(second));
  EXPECT_TRUE(ChildrenNamed(::getpid(), "quorlink").empty());
}

// The core ends with the client that started it, however that client ends (here: it just
// exits without stopping the core, as a killed client would); a later run only clears the
// record.
TEST(CoreStop, CoreEndsWithTheClientThatStartedIt) {
  SKIP_UNLESS_CORE_PORT_FREE();
  ProgramFolder folder;
  ASSERT_EQ(RunShell(std::string(START_CORE_AND_EXIT) + " '" + folder.Path() + "' " + std::to_string(UnusedPort())), 0);
  const pid_t core = ReadPidFile(folder.PidFile());
  ASSERT_GT(core, 0);
  EXPECT_TRUE(WaitUntil([core] { return !ProcessRunning(core); }, kPortFreedLimit)) << "the core outlived its client";
  EXPECT_TRUE(WaitUntil([] { return !PortInUse(kCoreSocksPort); }, kPortFreedLimit)) << "v2ray outlived the core";
  StopCore(folder.Path());
  EXPECT_FALSE(PathExists(folder.PidFile()));
}

// An update replaces the launcher file while the core runs; the running core is still ours.
TEST(CoreStop, EndsACoreWhoseLauncherWasReplaced) {
  SKIP_UNLESS_CORE_PORT_FREE();
  ProgramFolder folder;
  const pid_t core = StartUnansweredCore(folder);
  ASSERT_GT(core, 0);
  ASSERT_TRUE(DeleteFileAt(folder.Launcher()));
  std::filesystem::copy_file(QUORLINK_BINARY, folder.Launcher());
  StopCore(folder.Path());
  EXPECT_FALSE(ProcessRunning(core));
  EXPECT_FALSE(PathExists(folder.PidFile()));
}

// The recorded pid may name another program by now (the record is stale and the pid reused):
// that program is never signalled, and the stale record goes.
TEST(CoreStop, LeavesAnotherProgramUnderTheRecordedPidAlone) {
  ProgramFolder folder;
  ChildProcess sleeper;
  ASSERT_TRUE(sleeper.Start({"sleep", "30"}));
  ASSERT_EQ(WriteFileText(folder.PidFile(), std::to_string(sleeper.Pid()) + "\n"), 1);
  StopCore(folder.Path());
  EXPECT_EQ(::waitpid(sleeper.Pid(), nullptr, WNOHANG), 0) << "the other program was ended";
  EXPECT_TRUE(ProcessRunning(sleeper.Pid()));
  EXPECT_FALSE(PathExists(folder.PidFile()));
  sleeper.Stop(SIGTERM);
}

TEST(CoreStop, RemovesTheRecordOfACoreThatIsGone) {
  ProgramFolder folder;
  ChildProcess gone;
  ASSERT_TRUE(gone.Start({"true"}));
  const pid_t pid = gone.Pid();
  gone.Stop(SIGTERM);  // collected: the pid names nothing now
  ASSERT_EQ(WriteFileText(folder.PidFile(), std::to_string(pid) + "\n"), 1);
  StopCore(folder.Path());
  EXPECT_FALSE(PathExists(folder.PidFile()));
  StopCore(folder.Path());  // no record at all: nothing to do
  EXPECT_FALSE(PathExists(folder.PidFile()));
}

// v2ray never outlives the launcher that the client recorded, even when the launcher is
// killed outright; the client still collects the launcher and clears the record.
TEST(CoreLauncher, V2rayEndsWithTheLauncher) {
  SKIP_UNLESS_CORE_PORT_FREE();
  ProgramFolder folder;
  const pid_t core = StartUnansweredCore(folder);
  ASSERT_GT(core, 0);
  const std::vector<pid_t> v2ray = ChildrenNamed(core, "v2ray");
  ASSERT_EQ(v2ray.size(), 1u);
  EXPECT_EQ(ExecutableOf(v2ray[0]), std::filesystem::canonical("/usr/bin/v2ray").string());

  ASSERT_EQ(::kill(core, SIGKILL), 0);
  EXPECT_TRUE(WaitUntil([&] { return !ProcessRunning(v2ray[0]); }, kPortFreedLimit));
  StopCore(folder.Path());
  EXPECT_FALSE(PathExists(folder.PidFile()));
  EXPECT_TRUE(ChildrenNamed(::getpid(), "quorlink").empty()) << "the killed core was not collected";
}

// The launcher passes SIGTERM on and ends when v2ray has ended, so a stop needs no SIGKILL and
// v2ray can close its connections. Run here on a private port, as a user would run it.
TEST(CoreLauncher, PassesSigtermToV2rayAndEndsWithIt) {
  ProgramFolder folder;
  const int port = FreeTcpPort();
  ASSERT_EQ(WriteFileText(folder.Config(), R"({"log":{"loglevel":"none"},"inbounds":[{"listen":"127.0.0.1","port":)" +
                                               std::to_string(port) +
                                               R"(,"protocol":"socks"}],"outbounds":[{"protocol":"freedom"}]})"),
            1);
  ChildProcess launcher;
  ASSERT_TRUE(launcher.Start({"/bin/sh", "-c", "cd '" + folder.Path() + "quorproxy' && exec ./quorlink"}));
  ASSERT_TRUE(WaitUntil([&] { return AcceptsConnections(port); }, kCoreReadyLimit));
  const std::vector<pid_t> v2ray = ChildrenNamed(launcher.Pid(), "v2ray");
  ASSERT_EQ(v2ray.size(), 1u);
  // Stop() answers -1 when the launcher had to be killed after its time.
  EXPECT_GE(launcher.Stop(SIGTERM), 0) << "the launcher did not end with v2ray";
  EXPECT_FALSE(ProcessRunning(v2ray[0]));
}

// QUORVEX_V2RAY names the binary that the launcher runs, with "-config config.json" in the
// core's folder; its exit status is the launcher's, and one that cannot start gives 127.
TEST(CoreLauncher, RunsTheNamedV2rayOnTheFolderConfiguration) {
  ProgramFolder folder;
  const std::string fake = folder.Path() + "fake-v2ray";
  const std::string seen = folder.Path() + "seen";
  ASSERT_EQ(WriteFileText(fake, "#!/bin/sh\necho \"$PWD $*\" > '" + seen + "'\nexit 7\n", 0755), 1);
  {
    ScopedEnv binary("QUORVEX_V2RAY", fake);
    EXPECT_EQ(RunShell("cd '" + folder.Path() + "quorproxy' && ./quorlink"), 7);
    EXPECT_EQ(ReadFileText(seen), folder.Path() + "quorproxy -config config.json\n");
  }
  ScopedEnv binary("QUORVEX_V2RAY", folder.Path() + "no-such-v2ray");
  EXPECT_EQ(RunShell("cd '" + folder.Path() + "quorproxy' && ./quorlink"), 127);
}

}  // namespace
}  // namespace quorvex
