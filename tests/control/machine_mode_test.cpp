// Whole-machine mode on the client's side without root: the options of quorvex-cli connect,
// and what the client does when quorvex-netd is missing or refuses (a fake helper on a
// UNIX socket of the test's own).

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "connect_arguments.h"
#include "control/connection_control.h"
#include "control/machine_tunnel.h"
#include "fake_desktop_proxy.h"
#include "support/loopback.h"
#include "test_support.h"

namespace quorvex {
namespace {

// Accepted rows are compared field by field. For refused rows only the result and a non-empty
// error are checked, so the values after their `false` are fillers. In {"--pac", "--global"} both
// name a desktop mode and the later one wins, which gives global = true.
TEST(ConnectArguments, ModesAndTheirOptions) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string server_id;
    // Rows give these in this order: {"vip", "--whole-machine"} reads as global, whole_machine, no
    // block, LAN allowed. With no arguments at all, global and allow_lan are the two that are on.
    bool global, whole_machine, block_when_down, allow_lan;
  } cases[] = {
      {{}, true, "", true, false, false, true},
      {{"101", "--pac"}, true, "101", false, false, false, true},
      {{"--pac", "--global"}, true, "", true, false, false, true},
      {{"vip", "--whole-machine"}, true, "vip", true, true, false, true},
      {{"--whole-machine", "--block-when-down", "--no-lan", "101"}, true, "101", true, true, true, false},
      // A desktop mode beside whole-machine mode would be ignored without a word.
      {{"--whole-machine", "--pac"}, false, "", true, false, false, true},
      {{"--global", "--whole-machine"}, false, "", true, false, false, true},
      // The kill switch and the local-network option mean nothing without the mode.
      {{"--block-when-down"}, false, "", true, false, false, true},
      {{"101", "--no-lan"}, false, "", true, false, false, true},
      {{"101", "102"}, false, "", true, false, false, true},
      {{"--whole_machine"}, false, "", true, false, false, true},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += arg + " ";
    // Names the row in a failure message. The ASSERT below leaves the whole test, so the rows
    // after a failing one are not run.
    SCOPED_TRACE(joined);
    cli::ConnectArguments parsed;
    std::string error;
    ASSERT_EQ(cli::ParseConnectArguments(c.args, &parsed, &error), c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(parsed.server_id, c.server_id);
    EXPECT_EQ(parsed.global, c.global);
    EXPECT_EQ(parsed.whole_machine, c.whole_machine);
    EXPECT_EQ(parsed.block_when_down, c.block_when_down);
    EXPECT_EQ(parsed.allow_lan, c.allow_lan);
  }
}

// An accepted row without the option leaves tunnel_dns empty. The default is not filled in by the
// parser: the helper test below passes "" to Start and finds kDefaultTunnelDns in the request.
TEST(ConnectArguments, TunnelDnsIsAUnicastIpv4AddressOfTheMode) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string tunnel_dns;
  } cases[] = {
      {{"--whole-machine"}, true, ""},
      {{"--whole-machine", "--tunnel-dns=9.9.9.9"}, true, "9.9.9.9"},
      {{"--tunnel-dns=192.0.2.53", "--whole-machine", "--no-lan"}, true, "192.0.2.53"},
      {{"--whole-machine", "--tunnel-dns=0.0.0.0"}, false, ""},
      {{"--whole-machine", "--tunnel-dns=224.0.0.251"}, false, ""},
      {{"--whole-machine", "--tunnel-dns=dns.example"}, false, ""},
      {{"--whole-machine", "--tunnel-dns="}, false, ""},
      {{"--whole-machine", "--tunnel-dns=9.9.9.9:53"}, false, ""},
      // Only the mode sends DNS anywhere.
      {{"--global", "--tunnel-dns=9.9.9.9"}, false, ""},
  };
  for (const Case& c : cases) {
    // The last argument stands for the row, so each row needs at least one argument.
    SCOPED_TRACE(c.args.back());
    cli::ConnectArguments parsed;
    std::string error;
    ASSERT_EQ(cli::ParseConnectArguments(c.args, &parsed, &error), c.ok) << error;
    // A refusal must name the option. Otherwise a row could pass because the parser objected to
    // something else, such as the mode.
    if (c.ok)
      EXPECT_EQ(parsed.tunnel_dns, c.tunnel_dns);
    else
      EXPECT_NE(error.find("--tunnel-dns"), std::string::npos) << error;
  }
}

TEST(MachineTunnel, ServerAddressIsResolvedToAnIpv4Literal) {
  std::string literal;
  EXPECT_TRUE(ResolveServerIpv4("127.0.0.5", &literal));
  EXPECT_EQ(literal, "127.0.0.5");
  EXPECT_TRUE(ResolveServerIpv4("localhost", &literal));
  EXPECT_EQ(literal.rfind("127.", 0), 0u) << literal;
  // Three ways to have no IPv4 address: no name at all, an IPv6 literal, and a name under
  // .invalid, which is reserved so that it does not resolve.
  for (const char* none : {"", "::1", "no-such-host.invalid"}) {
    // Set again on each pass, to show that a failed lookup leaves the caller's string untouched.
    literal = "unchanged";
    EXPECT_FALSE(ResolveServerIpv4(none, &literal)) << none;
    EXPECT_EQ(literal, "unchanged");
  }
}

// A helper that answers request lines as told (`answer`, or by verb in `answers`), each
// connection's lines in turn until the client closes it, and records them with the number of
// the connection they came on ("1: block lan=1").
class FakeHelper {
 public:
  // Binds and listens before the thread starts, so a client may connect as soon as the constructor
  // returns; it waits in the backlog until Serve accepts it. The path must be shorter than
  // sun_path, whose zeroed rest ends the string. Check ok() before use, because a failed bind
  // starts no thread.
  FakeHelper(const std::string& path, std::string answer, std::map<std::string, std::string> answers = {})
      : answer_(std::move(answer)), answers_(std::move(answers)) {
    listen_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    ok_ = bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(listen_, 4) == 0;
    if (ok_) thread_ = std::thread([this] { Serve(); });
  }
  ~FakeHelper() {
    // Wakes a Serve that is blocked in accept, which then fails and ends the loop; closing the
    // descriptor alone need not do that. The join also waits for an open connection, since Serve
    // reads until its client closes. Tests whose tunnel still holds one therefore declare the
    // tunnel after the helper, so that it is destroyed first.
    shutdown(listen_, SHUT_RDWR);
    close(listen_);
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return ok_; }
  std::vector<std::string> Lines() {
    // Returns a copy, because Serve may be adding lines on its own thread meanwhile.
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
  }
  // Lines without their connection numbers.
  std::vector<std::string> Requests() {
    std::vector<std::string> requests;
    // The number holds digits only, so the first ": " is the separator: "1: block lan=1" gives
    // "block lan=1".
    for (const std::string& line : Lines()) requests.push_back(line.substr(line.find(": ") + 2));
    return requests;
  }

 private:
  void Serve() {
    // Connections are served strictly one after another. A line numbered 2 therefore also shows
    // that the client had closed its first connection.
    for (int connection = 1;; ++connection) {
      const int client = accept(listen_, nullptr, nullptr);
      if (client < 0) return;
      std::string line;
      char c = 0;
      // Reading byte by byte finds the line ends however the client's writes were split. Text
      // without a final newline is neither recorded nor answered.
      while (read(client, &c, 1) == 1) {
        if (c != '\n') {
          line += c;
          continue;
        }
        {
          // Recorded before the reply is written, so a client call that has read its answer is
          // already visible in Lines() and the tests need no waiting.
          std::lock_guard<std::mutex> guard(lock_);
          lines_.push_back(std::to_string(connection) + ": " + line);
        }
        // The verb is the text up to the first space: "up port=..." gives "up". In "restore" there
        // is no space, find returns npos and substr takes the whole line.
        const auto by_verb = answers_.find(line.substr(0, line.find(' ')));
        const std::string reply = (by_verb == answers_.end() ? answer_ : by_verb->second) + "\n";
        (void)!write(client, reply.data(), reply.size());
        line.clear();
      }
      close(client);
    }
  }
  std::string answer_;
  std::map<std::string, std::string> answers_;
  // Guards lines_ only. The answers are set before the thread starts and do not change afterwards.
  std::mutex lock_;
  std::vector<std::string> lines_;
  int listen_ = -1;
  bool ok_ = false;
  std::thread thread_;
};

TEST(MachineTunnel, MissingOrRefusingHelperLeavesNothingRunning) {
  test::TempFolder folder("netd");
  const std::string socket_path = folder.Path() + "netd.sock";
  test::ScopedEnv where("QUORVEX_NETD_SOCKET", socket_path);

  CMachineTunnel tunnel;
  std::string failure = tunnel.Start("192.0.2.7", 8388, 1080, {});
  EXPECT_NE(failure.find("quorvex-netd does not answer on " + socket_path), std::string::npos) << failure;
  EXPECT_FALSE(tunnel.running());
  std::string error;
  EXPECT_EQ(GiveMachineNetworkBack(&error), NetworkBackResult::kNoHelper);

  {
    FakeHelper helper(socket_path, "error whole-machine mode is in use by another client");
    ASSERT_TRUE(helper.ok());
    // The options are, in order, local network, block and DNS resolver: here lan=0, block=1 and an
    // empty resolver, which becomes the default in the request.
    failure = tunnel.Start("192.0.2.7", 8388, 1080, MachineTunnelOptions{false, true, ""});
    EXPECT_EQ(failure, "Whole-machine mode could not be switched on: quorvex-netd: whole-machine mode is in use by "
                       "another client");
    EXPECT_FALSE(tunnel.running());
    EXPECT_FALSE(tunnel.block_holds());
    EXPECT_EQ(GiveMachineNetworkBack(&error), NetworkBackResult::kRefused);
    EXPECT_NE(error.find("in use by another client"), std::string::npos) << error;
    const std::vector<std::string> lines = helper.Requests();
    // One line from Start and one from GiveMachineNetworkBack. The refused Start sends no
    // "restore" of its own.
    ASSERT_EQ(lines.size(), 2u);
    // The server as the literal, the options as asked, and the listener's own port.
    EXPECT_EQ(lines[0].rfind("up port=", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" server=192.0.2.7:8388"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" lan=0"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" block=1"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(std::string(" dns=") + kDefaultTunnelDns), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "restore");
  }
  // The helper's destructor closes the socket but leaves its file, and bind fails on a path that
  // exists. The next helper needs it gone.
  unlink(socket_path.c_str());
  {
    FakeHelper helper(socket_path, "ok");
    ASSERT_TRUE(helper.ok());
    EXPECT_EQ(GiveMachineNetworkBack(&error), NetworkBackResult::kGivenBack);
  }
  // No helper listens at this point, yet the failure is about the address: a host name is turned
  // down before the helper is contacted.
  EXPECT_NE(tunnel.Start("server.example", 8388, 1080, {}).find("IPv4 address"), std::string::npos);
  unlink(socket_path.c_str());
  {
    // The resolver of the settings goes to the helper as it stands; a bad one is refused
    // before the helper is asked anything.
    FakeHelper helper(socket_path, "error refused for the test");
    ASSERT_TRUE(helper.ok());
    // The result is ignored because this helper refuses everything; what matters is the request
    // line it recorded.
    tunnel.Start("192.0.2.7", 8388, 1080, MachineTunnelOptions{true, false, "192.0.2.53"});
    failure = tunnel.Start("192.0.2.7", 8388, 1080, MachineTunnelOptions{true, false, "router.lan"});
    EXPECT_NE(failure.find("DNS resolver as a unicast IPv4 address; \"router.lan\""), std::string::npos) << failure;
    const std::vector<std::string> lines = helper.Requests();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(" dns=192.0.2.53 dnsport="), std::string::npos) << lines[0];
    for (const std::string& line : lines) EXPECT_EQ(line.find("router.lan"), std::string::npos) << line;
  }
}

TEST(MachineTunnel, ServiceEndpointsAreTheHostsIpv4AddressesOnTheUrlsPort) {
  struct Case {
    const char* url;
    bool ok;
    const char* first_address;  // a prefix
    uint16_t port;
    const char* pinned;  // a prefix
  } cases[] = {
      {"https://127.0.0.1:8443/api/connect", true, "127.0.0.1", 8443, "127.0.0.1:8443:127.0.0.1"},
      {"https://localhost/api/connect", true, "127.", 443, "localhost:443:127."},
      {"http://127.0.0.9/x", true, "127.0.0.9", 80, "127.0.0.9:80:127.0.0.9"},
      {"", false, "", 0, ""},
      {"not a url", false, "", 0, ""},
      {"https://no-such-host.invalid/api", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::vector<TcpEndpoint> endpoints;
    ASSERT_EQ(ResolveServiceEndpoints(c.url, &endpoints), c.ok);
    if (!c.ok) {
      EXPECT_TRUE(endpoints.empty());
      EXPECT_EQ(PinnedResolveEntry(c.url, endpoints), "");
      continue;
    }
    ASSERT_FALSE(endpoints.empty());
    // A host may have several addresses, so the number is only bounded and just the first one is
    // compared.
    EXPECT_LE(endpoints.size(), kMaxServiceAddresses);
    EXPECT_EQ(endpoints[0].ipv4.rfind(c.first_address, 0), 0u) << endpoints[0].ipv4;
    EXPECT_EQ(endpoints[0].port, c.port);
    EXPECT_EQ(PinnedResolveEntry(c.url, endpoints).rfind(c.pinned, 0), 0u) << PinnedResolveEntry(c.url, endpoints);
  }
}

// The kill switch of a connect is set before the service is asked, widened to the server on
// the same connection, holds when the connect fails, and goes with the user's disconnect.
TEST(MachineTunnel, KillSwitchFromTheConnectHoldsUntilTheUserDisconnects) {
  test::TempFolder folder("netd");
  const std::string socket_path = folder.Path() + "netd.sock";
  test::ScopedEnv where("QUORVEX_NETD_SOCKET", socket_path);
  const MachineTunnelOptions blocking{true, true, ""};
  {
    // Only "up" fails here. The block requests get the general answer, which makes this a connect
    // that fails after its kill switch was set.
    FakeHelper helper(socket_path, "ok block=1", {{"up", "error the TUN device could not be made"}});
    ASSERT_TRUE(helper.ok());
    CMachineTunnel tunnel;
    const std::vector<TcpEndpoint> service = {{"127.0.0.1", 8443}, {"192.0.2.80", 443}};
    // An empty server with port 0 means that the server is not known yet, and the request then
    // carries no server= field.
    EXPECT_EQ(tunnel.Block(service, "", 0, blocking), "");
    EXPECT_TRUE(tunnel.block_holds());
    EXPECT_EQ(tunnel.Block(service, "192.0.2.7", 8388, blocking), "");
    const std::string failure = tunnel.Start("192.0.2.7", 8388, 1080, blocking);
    EXPECT_NE(failure.find("the TUN device could not be made"), std::string::npos) << failure;
    EXPECT_FALSE(tunnel.running());
    // Abandon gives up the connect without lifting the block: the three lines checked below
    // include no "restore". Stop, in the next part, does send one.
    tunnel.Abandon();
    EXPECT_TRUE(tunnel.block_holds());
    const std::vector<std::string> lines = helper.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "1: block lan=1 allow=127.0.0.1:8443 allow=192.0.2.80:443");
    EXPECT_EQ(lines[1], "1: block lan=1 server=192.0.2.7:8388 allow=127.0.0.1:8443 allow=192.0.2.80:443");
    EXPECT_EQ(lines[2].rfind("1: up port=", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find(" block=1"), std::string::npos) << lines[2];
  }
  unlink(socket_path.c_str());
  {
    FakeHelper helper(socket_path, "ok block=1");
    ASSERT_TRUE(helper.ok());
    CMachineTunnel tunnel;
    // With no endpoints the request has no allow= field at all, and the first option, false,
    // becomes lan=0.
    EXPECT_EQ(tunnel.Block({}, "", 0, MachineTunnelOptions{false, true, ""}), "");
    tunnel.Stop();
    EXPECT_FALSE(tunnel.block_holds());
    EXPECT_EQ(helper.Lines(), (std::vector<std::string>{"1: block lan=0", "1: restore"}));
  }
  unlink(socket_path.c_str());
  // Without the helper no block can be promised: the connect must not go on.
  CMachineTunnel tunnel;
  EXPECT_NE(tunnel.Block({}, "", 0, blocking).find("quorvex-netd does not answer"), std::string::npos);
  EXPECT_FALSE(tunnel.block_holds());
}

// The connection control with the kill switch: the block is its first step, before the
// service is asked; a connect that fails leaves it holding; LiftMachineBlock lifts it.
TEST(MachineTunnel, ConnectionControlBlocksBeforeTheServiceAndKeepsTheBlockOfAFailedConnect) {
  test::TempFolder folder("machine-control");
  const std::string socket_path = folder.Path() + "netd.sock";
  test::ScopedEnv where("QUORVEX_NETD_SOCKET", socket_path);
  // The lock and both vectors are declared before the control, whose callback refers to them, so
  // they outlive it. The test reads the vectors without the lock, but only after WaitForWorkers.
  std::mutex lock;
  std::vector<int32_t> codes;
  std::vector<std::string> texts;
  CConnectionControl control(
      folder.Path(),
      [&](std::unique_ptr<TaskResult> result) {
        std::lock_guard<std::mutex> guard(lock);
        codes.push_back(result->code);
        texts.push_back(result->message);
      },
      std::make_unique<test::FakeDesktopProxy>(), "test");
  control.SetAccount("someone@example.com", "secret");
  control.SetMachineMode(true, MachineTunnelOptions{true, true, ""});

  // No helper: the service is not asked at all.
  uint16_t listening_port = 0;
  // The listener does not accept, and need not: the kernel queues an incoming connection and marks
  // the socket readable. The poll below returning 0 therefore means that nobody tried to connect.
  const int service = ::ListenLoopbackTcp(&listening_port, 4);
  ASSERT_GE(service, 0);
  control.SetConnectUrl("https://127.0.0.1:" + std::to_string(listening_port) + "/api/connect");
  control.StartConnectWorker(kActionConnect, "101");
  control.WaitForWorkers();
  pollfd asked{service, POLLIN, 0};
  EXPECT_EQ(poll(&asked, 1, 100), 0) << "the service was asked without a kill switch";
  close(service);
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0], kLocalFailure);
  EXPECT_NE(texts[0].find("quorvex-netd does not answer"), std::string::npos) << texts[0];
  EXPECT_FALSE(control.machine_block_holds());

  // The service cannot be reached: the block was there before, and stays.
  const uint16_t closed_port = ::FreeTcpPort();
  control.SetConnectUrl("https://127.0.0.1:" + std::to_string(closed_port) + "/api/connect");
  FakeHelper helper(socket_path, "ok block=1");
  ASSERT_TRUE(helper.ok());
  control.StartConnectWorker(kActionConnect, "101");
  control.WaitForWorkers();
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[1], kNetworkFailure);
  EXPECT_TRUE(control.machine_block_holds());
  EXPECT_FALSE(control.tunnel_up());
  // Just one request, with the service as its only exception. The connect failed before a server
  // was known, so no wider block and no "up" followed.
  EXPECT_EQ(helper.Lines(),
            (std::vector<std::string>{"1: block lan=1 allow=127.0.0.1:" + std::to_string(closed_port)}));

  std::string error;
  EXPECT_TRUE(control.LiftMachineBlock(&error)) << error;
  EXPECT_FALSE(control.machine_block_holds());
  const std::vector<std::string> lines = helper.Lines();
  ASSERT_EQ(lines.size(), 2u);
  // Number 2 means that the lift closed the connection holding the block and sent "restore" on a
  // new one, unlike the tunnel's Stop above, which uses the same connection.
  EXPECT_EQ(lines[1], "2: restore");
}

}  // namespace
}  // namespace quorvex
