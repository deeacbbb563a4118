// The listener for redirected TCP, with the kernel's own redirect: runs only inside the
// network namespace that tests/control/in_namespace.sh makes (its own CTest entry), where
// the test may add an nftables rule. Connections to 10.77.0.2:80 are redirected to the
// listener, which must ask its SOCKS service for exactly that destination.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netd/program_runner.h"
#include "netd/user/redirect_listener.h"
#include "support/loopback.h"

namespace {

constexpr size_t kBulkChunk = 65536;
// Byte `offset` of a bulk answer: no short period, so a chunk lost, repeated or reordered
// shows.
uint8_t BulkByte(size_t offset) { return static_cast<uint8_t>((offset * 7) ^ (offset >> 13)); }

// A SOCKS 5 service that records each CONNECT, then answers success and echoes the data
// (then, with `bulkAfterEcho`, sends that many bytes of BulkByte and ends its data); or,
// silent, answers nothing at all.
class RecordingSocks {
 public:
  explicit RecordingSocks(bool silent, size_t bulkAfterEcho = 0) : silent_(silent), bulk_(bulkAfterEcho) {
    listen_ = ListenLoopbackTcp(&port_, 16);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RecordingSocks() {
    stop_ = true;
    thread_.join();
    close(listen_);
    for (int fd : clients_) close(fd);
  }
  uint16_t Port() const { return port_; }
  int Accepted() const { return accepted_; }
  std::string Destination() {
    std::lock_guard<std::mutex> lock(lock_);
    return destination_;
  }
  // The first accepted connection (for the silent service), or -1.
  int FirstClient() {
    std::lock_guard<std::mutex> lock(lock_);
    return clients_.empty() ? -1 : clients_.front();
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd wait{listen_, POLLIN, 0};
      if (poll(&wait, 1, 100) <= 0) continue;
      const int client = accept(listen_, nullptr, nullptr);
      if (client < 0) continue;
      ++accepted_;
      {
        std::lock_guard<std::mutex> lock(lock_);
        clients_.push_back(client);
      }
      if (!silent_) Answer(client);
    }
  }
  void Answer(int client) {
    uint8_t greeting[3], request[10];
    if (ReceiveBytes(client, greeting, 3, 2000) != 3) return;
    const uint8_t choice[] = {5, 0};
    SendAllBytes(client, choice, 2);
    if (ReceiveBytes(client, request, 10, 2000) != 10 || request[1] != 1 || request[3] != 1) return;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, request + 4, text, sizeof(text));
    {
      std::lock_guard<std::mutex> lock(lock_);
      destination_ = std::string(text) + ":" + std::to_string((request[8] << 8) | request[9]);
    }
    const uint8_t reply[] = {5, 0, 0, 1, 127, 0, 0, 1, 0, 80};
    SendAllBytes(client, reply, sizeof(reply));
    char data[64];
    const size_t n = ReceiveBytes(client, data, 4, 2000);
    SendAllBytes(client, data, n);
    if (!bulk_) return;
    std::vector<uint8_t> chunk(kBulkChunk);
    for (size_t sent = 0; sent < bulk_; sent += chunk.size()) {
      for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = BulkByte(sent + i);
      if (!SendAllBytes(client, chunk.data(), std::min(chunk.size(), bulk_ - sent))) return;
    }
    shutdown(client, SHUT_WR);
  }
  bool silent_;
  size_t bulk_;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
  std::mutex lock_;
  std::string destination_;
  std::vector<int> clients_;
};

// Redirects TCP to 10.77.0.2:80 to `port` for the life of the object.
class Redirect {
 public:
  explicit Redirect(uint16_t port) {
    const std::string rules = "table ip redirect_test {\n chain out {\n  type nat hook output priority -100;\n"
                              "  ip daddr 10.77.0.2 tcp dport 80 redirect to :" +
                              std::to_string(port) + "\n }\n}\n";
    ok_ = netd::RunProgram("nft", {"-f", "-"}, rules) == 0;
  }
  ~Redirect() { netd::RunProgram("nft", {"delete", "table", "ip", "redirect_test"}); }
  bool Ok() const { return ok_; }

 private:
  bool ok_ = false;
};

int ConnectTo(const char* address, uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  inet_pton(AF_INET, address, &target.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A redirected connection to 10.77.0.2:80 with `message` (4 bytes) sent and echoed back
// through the listener and the recording service; -1 after a failure.
int RelayedConnection(const std::string& message) {
  const int fd = ConnectTo("10.77.0.2", 80);
  if (fd < 0) return -1;
  char echo[4] = {};
  if (!SendAllBytes(fd, message.data(), 4) || ReceiveBytes(fd, echo, 4, 5000) != 4u ||
      std::string(echo, 4) != message) {
    close(fd);
    return -1;
  }
  return fd;
}

class RedirectListenerInNamespace : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("QUORVEX_TEST_SILENT_ADDRESS"), nullptr) << "run through in_namespace.sh";
  }
  // The listener in front of `socks`, with the redirect to it in place (conntrack and NAT
  // on, as in whole-machine mode).
  void StartListener(const RecordingSocks& socks) {
    std::string error;
    ASSERT_TRUE(listener.Start(socks.Port(), 0, &error)) << error;
    redirect = std::make_unique<Redirect>(listener.Port());
    ASSERT_TRUE(redirect->Ok());
  }
  netd::RedirectListener listener;
  std::unique_ptr<Redirect> redirect;
};

TEST_F(RedirectListenerInNamespace, DISABLED_ARedirectedConnectionIsRelayedToItsOriginalDestination) {
  RecordingSocks socks(false);
  ASSERT_NO_FATAL_FAILURE(StartListener(socks));
  const int fd = RelayedConnection("ping");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(socks.Destination(), "10.77.0.2:80");
  close(fd);
  listener.Stop();
}

// DNS over TCP to the local network arrives redirected to a listener that relays every
// connection to the tunnel's resolver, whatever it was going to.
TEST_F(RedirectListenerInNamespace, DISABLED_AListenerWithAFixedDestinationRelaysThereInstead) {
  RecordingSocks socks(false);
  uint32_t resolver = 0;
  ASSERT_EQ(inet_pton(AF_INET, "192.0.2.53", &resolver), 1);
  listener.RelayAllTo(resolver, 53);
  ASSERT_NO_FATAL_FAILURE(StartListener(socks));
  const int fd = RelayedConnection("ping");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(socks.Destination(), "192.0.2.53:53");
  close(fd);
  listener.Stop();
}

// Connections held open at the same time each need a relay of their own, more of them than
// the listener keeps waiting between connections; and a stopped listener starts again.
TEST_F(RedirectListenerInNamespace, DISABLED_ConnectionsOpenAtOnceAreAllRelayedAndAStoppedListenerStartsAgain) {
  RecordingSocks socks(false);
  ASSERT_NO_FATAL_FAILURE(StartListener(socks));
  constexpr int kOpenAtOnce = 20;
  std::vector<int> open;
  for (int i = 0; i < kOpenAtOnce; ++i) {
    const int fd = RelayedConnection("p" + std::to_string(100 + i));
    ASSERT_GE(fd, 0) << "connection " << i << " was not relayed";
    open.push_back(fd);
  }
  EXPECT_EQ(socks.Accepted(), kOpenAtOnce);
  listener.Stop();
  for (int fd : open) {
    EXPECT_TRUE(WaitForClose(fd, 2000));
    close(fd);
  }
  std::string error;
  ASSERT_TRUE(listener.Start(socks.Port(), 0, &error)) << error;
  redirect.reset();  // the old rule's table goes first
  redirect = std::make_unique<Redirect>(listener.Port());
  ASSERT_TRUE(redirect->Ok());
  const int fd = RelayedConnection("back");
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
}

TEST_F(RedirectListenerInNamespace, DISABLED_ALargeAnswerArrivesWholeAndItsEndIsPassedOn) {
  constexpr size_t kBulkBytes = 8 << 20;
  RecordingSocks socks(false, kBulkBytes);
  ASSERT_NO_FATAL_FAILURE(StartListener(socks));
  const int fd = RelayedConnection("bulk");
  ASSERT_GE(fd, 0);
  const std::string answer = ReceiveUntilClose(fd, 10000);
  close(fd);
  ASSERT_EQ(answer.size(), kBulkBytes);
  size_t firstWrong = 0;
  while (firstWrong < answer.size() && static_cast<uint8_t>(answer[firstWrong]) == BulkByte(firstWrong)) ++firstWrong;
  EXPECT_EQ(firstWrong, kBulkBytes) << "the answer differs from what was sent at this offset";
}

// The relay's write to a client that has reset fails; it must end that relay alone, not
// the program that hosts the listener (no SIGPIPE), and the next connection is relayed.
TEST_F(RedirectListenerInNamespace, DISABLED_AClientThatResetsDuringATransferEndsOnlyItsRelay) {
  RecordingSocks socks(false, 64 << 20);
  ASSERT_NO_FATAL_FAILURE(StartListener(socks));
  const int fd = RelayedConnection("gone");
  ASSERT_GE(fd, 0);
  std::vector<char> some(1 << 20);
  EXPECT_EQ(ReceiveBytes(fd, some.data(), some.size(), 5000), some.size());
  const linger abortive{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
  close(fd);
  const int next = RelayedConnection("next");
  EXPECT_GE(next, 0);
  if (next >= 0) close(next);
}

TEST_F(RedirectListenerInNamespace, DISABLED_AConnectionMadeToTheListenerItselfIsClosedNotRelayed) {
  RecordingSocks socks(false);
  ASSERT_NO_FATAL_FAILURE(StartListener(socks));
  const int fd = ConnectLoopback(listener.Port());
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(WaitForClose(fd, 5000));
  EXPECT_EQ(socks.Accepted(), 0);
  close(fd);
}

TEST_F(RedirectListenerInNamespace, DISABLED_StopEndsARelayThatWaitsForTheSocksService) {
  RecordingSocks socks(true);
  ASSERT_NO_FATAL_FAILURE(StartListener(socks));
  const int fd = ConnectTo("10.77.0.2", 80);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < 100 && socks.FirstClient() < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int relayed = socks.FirstClient();
  ASSERT_GE(relayed, 0);
  listener.Stop();
  // Once Stop returns, no relay holds a connection: the service sees it closed at once,
  // long before the relay's own wait for an answer (15 s) would have ended it.
  EXPECT_TRUE(WaitForClose(relayed, 2000));
  EXPECT_TRUE(WaitForClose(fd, 2000));
  close(fd);
}

// Where the engine runs in the same process, it takes each accepted socket with its
// original destination itself; the SOCKS service is not asked. Stop shuts the socket down
// under the running relay and returns only once it has ended.
TEST_F(RedirectListenerInNamespace, DISABLED_AnInProcessRelayTakesTheConnectionAndStopEndsIt) {
  RecordingSocks socks(false);
  std::mutex lock;
  std::string destination;
  std::atomic<bool> relayEnded{false};
  listener.RelayInProcess([&](int client, const sockaddr_in& to) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &to.sin_addr, text, sizeof(text));
    {
      std::lock_guard<std::mutex> hold(lock);
      destination = std::string(text) + ":" + std::to_string(ntohs(to.sin_port));
    }
    char data[4];
    if (ReceiveBytes(client, data, 4, 2000) == 4) SendAllBytes(client, data, 4);
    // As the engine's relay does: on until the socket ends.
    char more;
    while (recv(client, &more, 1, 0) > 0) {
    }
    relayEnded = true;
  });
  ASSERT_NO_FATAL_FAILURE(StartListener(socks));
  const int fd = RelayedConnection("ping");
  ASSERT_GE(fd, 0);
  {
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(destination, "10.77.0.2:80");
  }
  EXPECT_EQ(socks.Accepted(), 0);
  EXPECT_FALSE(relayEnded);
  listener.Stop();
  EXPECT_TRUE(relayEnded);
  EXPECT_TRUE(WaitForClose(fd, 2000));
  close(fd);
}

}  // namespace
