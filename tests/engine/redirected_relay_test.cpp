// A connection handed to the engine with its destination already known (whole-machine
// mode's redirected connections, in the engine's own process), against Debian's ss-server:
// no SOCKS exchange, the socket stays the caller's, and a shutdown by the caller ends it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"

namespace {

// Both ends of one loopback TCP connection: what a program holds, and what the listener
// that the machine redirects it to accepted.
struct AcceptedPair {
  int program = -1;
  int accepted = -1;
  AcceptedPair() {
    uint16_t port = 0;
    const int listening = ListenLoopbackTcp(&port, 1);
    program = ConnectLoopback(port);
    accepted = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    close(listening);
  }
  ~AcceptedPair() {
    if (program >= 0) close(program);
    if (accepted >= 0) close(accepted);
  }
};

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

class RedirectedRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ss_.Start("chacha20-ietf", "correct horse"));
    ASSERT_NE(StartEngineOnFreePort(), 0);
    SetSSServer("127.0.0.1", ss_.Port(), "correct horse", "chacha20-ietf", "origin", "", "plain", "", 0, 1);
  }
  void TearDown() override {
    StopEngineAndDrain();
    ss_.Stop();
  }
  // The relay of `pair` to 127.0.0.1:port, on a thread of its own as the listener runs it.
  static std::future<int32_t> RelayTo(const AcceptedPair& pair, uint16_t port) {
    const int socket = pair.accepted;
    return std::async(std::launch::async,
                      [socket, port] { return RelayRedirectedConnection(socket, htonl(INADDR_LOOPBACK), htons(port)); });
  }

  SsServer ss_;
  EchoServer echo_;
};

TEST_F(RedirectedRelay, PayloadsArriveIntactAndTheSocketStaysTheCallers) {
  for (size_t size : {size_t{1}, size_t{64 * 1024}, size_t{4 * 1024 * 1024}}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    AcceptedPair pair;
    ASSERT_GE(pair.accepted, 0);
    const std::string payload = RandomPayload(size, static_cast<uint32_t>(size));
    const int32_t uploadBefore = GetUploadTraffic();
    // A redirected program has sent its first bytes before anyone relays them.
    ASSERT_TRUE(SendAllBytes(pair.program, payload.data(), 1));
    std::future<int32_t> relay = RelayTo(pair, echo_.Port());
    std::thread writer([&] { SendAllBytes(pair.program, payload.data() + 1, payload.size() - 1); });
    std::string received(payload.size(), '\0');
    const size_t got = ReceiveBytes(pair.program, received.data(), received.size(), 10000);
    writer.join();
    ASSERT_EQ(got, payload.size());
    EXPECT_TRUE(received == payload) << "payload corrupted";
    EXPECT_EQ(GetConnectionCount(), 1u);
    shutdown(pair.program, SHUT_WR);
    ASSERT_EQ(relay.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(relay.get(), 1);
    EXPECT_TRUE(IsOpen(pair.accepted)) << "the engine closed a socket that is the caller's";
    EXPECT_EQ(GetConnectionCount(), 0u);
    EXPECT_EQ(GetUploadTraffic() - uploadBefore, static_cast<int32_t>(size));
  }
}

// A destination that speaks first (a mail server's greeting) is heard although the program
// sends nothing until it has it.
TEST_F(RedirectedRelay, AServerThatSpeaksFirstIsHeardBeforeTheProgramSends) {
  uint16_t port = 0;
  const int listening = ListenLoopbackTcp(&port, 1);
  std::thread greeter([listening] {
    const int fd = accept(listening, nullptr, nullptr);
    if (fd < 0) return;
    SendAllBytes(fd, "220 ready\r\n", 11);
    ReceiveUntilClose(fd, 5000);
    close(fd);
  });
  AcceptedPair pair;
  ASSERT_GE(pair.accepted, 0);
  std::future<int32_t> relay = RelayTo(pair, port);
  char greeting[11] = {};
  EXPECT_EQ(ReceiveBytes(pair.program, greeting, sizeof greeting, 5000), sizeof greeting);
  EXPECT_EQ(std::string(greeting, sizeof greeting), "220 ready\r\n");
  shutdown(pair.program, SHUT_WR);
  EXPECT_EQ(relay.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  greeter.join();
  close(listening);
}

TEST_F(RedirectedRelay, NothingIsDoneWithoutARunningEngineOrWithInvalidArguments) {
  AcceptedPair pair;
  ASSERT_GE(pair.accepted, 0);
  const uint32_t loopback = htonl(INADDR_LOOPBACK);
  const uint16_t port = htons(echo_.Port());
  struct Case {
    const char* what;
    int32_t socket;
    uint32_t address;
    uint16_t port;
  } cases[] = {{"no socket", -1, loopback, port}, {"no address", pair.accepted, 0, port}, {"no port", pair.accepted, loopback, 0}};
  for (const Case& c : cases) EXPECT_EQ(RelayRedirectedConnection(c.socket, c.address, c.port), 0) << c.what;
  StopLocalSocksService();
  EXPECT_EQ(RelayRedirectedConnection(pair.accepted, loopback, port), 0) << "engine stopped";
  EXPECT_TRUE(IsOpen(pair.accepted));
  EXPECT_EQ(echo_.Accepted(), 0) << "a refused connection reached its destination";
}

// The listener that the machine redirects to stops by shutting its relays' sockets down:
// that must end a relay at once, also while the server's connect is still waiting.
TEST_F(RedirectedRelay, AShutdownByTheCallerEndsTheRelayPromptly) {
  // A server whose accept queue is full: its connects wait for an answer that never comes.
  uint16_t silentPort = 0;
  const int silent = ListenLoopbackTcp(&silentPort, 0);
  std::vector<int> fillers;
  for (int i = 0; i < 3; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(silentPort);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    fillers.push_back(fd);
  }
  for (const bool serverAnswers : {true, false}) {
    SCOPED_TRACE(serverAnswers ? "while relaying" : "while the server's connect waits");
    SetSSServer("127.0.0.1", serverAnswers ? ss_.Port() : silentPort, "correct horse", "chacha20-ietf", "origin", "",
                "plain", "", 0, 1);
    AcceptedPair pair;
    ASSERT_GE(pair.accepted, 0);
    std::future<int32_t> relay = RelayTo(pair, echo_.Port());
    if (serverAnswers) {
      ASSERT_TRUE(SendAllBytes(pair.program, "ping", 4));
      char echoed[4];
      ASSERT_EQ(ReceiveBytes(pair.program, echoed, 4, 5000), 4u);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ASSERT_EQ(relay.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the silent server answered";
    }
    shutdown(pair.accepted, SHUT_RDWR);
    // A server connect waits up to 10 s per attempt on its own.
    ASSERT_EQ(relay.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_TRUE(IsOpen(pair.accepted));
  }
  for (int fd : fillers) close(fd);
  close(silent);
}

}  // namespace
