// Whole-machine mode on the client's side without root: the options of quorvex-cli connect,
// and what the client does when quorvex-netd is missing or refuses (a fake helper on a
// UNIX socket of the test's own).

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "connect_arguments.h"
#include "control/machine_tunnel.h"
#include "test_support.h"

namespace quorvex {
namespace {

TEST(ConnectArguments, ModesAndTheirOptions) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string server_id;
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

TEST(MachineTunnel, ServerAddressIsResolvedToAnIpv4Literal) {
  std::string literal;
  EXPECT_TRUE(ResolveServerIpv4("127.0.0.5", &literal));
  EXPECT_EQ(literal, "127.0.0.5");
  EXPECT_TRUE(ResolveServerIpv4("localhost", &literal));
  EXPECT_EQ(literal.rfind("127.", 0), 0u) << literal;
  for (const char* none : {"", "::1", "no-such-host.invalid"}) {
    literal = "unchanged";
    EXPECT_FALSE(ResolveServerIpv4(none, &literal)) << none;
    EXPECT_EQ(literal, "unchanged");
  }
}

// A helper that answers every request line with `answer` and records the lines.
class FakeHelper {
 public:
  FakeHelper(const std::string& path, std::string answer) : answer_(std::move(answer)) {
    listen_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    ok_ = bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(listen_, 4) == 0;
    if (ok_) thread_ = std::thread([this] { Serve(); });
  }
  ~FakeHelper() {
    shutdown(listen_, SHUT_RDWR);
    close(listen_);
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return ok_; }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
  }

 private:
  void Serve() {
    for (;;) {
      const int client = accept(listen_, nullptr, nullptr);
      if (client < 0) return;
      std::string line;
      char c = 0;
      while (read(client, &c, 1) == 1 && c != '\n') line += c;
      {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.push_back(line);
      }
      const std::string reply = answer_ + "\n";
      (void)!write(client, reply.data(), reply.size());
      close(client);
    }
  }
  std::string answer_;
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
    failure = tunnel.Start("192.0.2.7", 8388, 1080, MachineTunnelOptions{false, true});
    EXPECT_EQ(failure, "Whole-machine mode could not be switched on: quorvex-netd: whole-machine mode is in use by "
                       "another client");
    EXPECT_FALSE(tunnel.running());
    EXPECT_FALSE(tunnel.block_holds());
    EXPECT_EQ(GiveMachineNetworkBack(&error), NetworkBackResult::kRefused);
    EXPECT_NE(error.find("in use by another client"), std::string::npos) << error;
    const std::vector<std::string> lines = helper.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The server as the literal, the options as asked, and the listener's own port.
    EXPECT_EQ(lines[0].rfind("up port=", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" server=192.0.2.7:8388"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" lan=0"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" block=1"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "restore");
  }
  unlink(socket_path.c_str());
  {
    FakeHelper helper(socket_path, "ok");
    ASSERT_TRUE(helper.ok());
    EXPECT_EQ(GiveMachineNetworkBack(&error), NetworkBackResult::kGivenBack);
  }
  EXPECT_NE(tunnel.Start("server.example", 8388, 1080, {}).find("IPv4 address"), std::string::npos);
}

}  // namespace
}  // namespace quorvex
