// The service's life: port choice, start and stop, the stop signal, unconfigured
// servers, the exports that only report, and server name resolution.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/name_cache.h"
#include "engine_fixture.h"
#include "net/listener.h"
#include "platform/platform_ports.h"

namespace {

// Holds TCP ports busy for the life of the object.
class BusyPorts {
 public:
  // Binds `count` consecutive loopback ports from `first`; false when one is taken.
  bool Hold(uint16_t first, int count) {
    for (int i = 0; i < count; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(first + i));
      if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 1) != 0) {
        close(fd);
        return false;
      }
      fds_.push_back(fd);
    }
    return true;
  }
  void Release() {
    for (int fd : fds_) close(fd);
    fds_.clear();
  }
  ~BusyPorts() { Release(); }

 private:
  std::vector<int> fds_;
};

// A run of `count` free ports, held busy. The runs lie below the kernel's ephemeral range,
// where the other tests' connections take their local ports.
uint16_t HoldRun(BusyPorts& ports, int count) {
  for (uint16_t base = 20000; base + count < 32000; base += 257) {
    ports.Release();
    if (ports.Hold(base, count)) return base;
  }
  ports.Release();
  return 0;
}

TEST(FreePortSearch, ReadsEveryRowOfTheTable) {
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue\n"
      "   0: 0100007F:411A 00000000:0000 0A 00000000:00000000\n"
      "   1: 00000000:0016 00000000:0000 0A 00000000:00000000\n"
      "   2: 0100007F:9C40 0100007F:411A 01 00000000:00000000\n";
  EXPECT_EQ(ParseTcpTable(table), (std::set<uint16_t>{0x411A, 0x0016, 0x9C40}));
}

TEST(FreePortSearch, SkipsBusyCandidatesAndGivesUpAfterTheLast) {
  BusyPorts ports;
  uint16_t base = HoldRun(ports, 5);
  ASSERT_NE(base, 0);
  uint16_t found = FindFreeLocalPort(base, 100);
  EXPECT_GE(found, base + 5);
  BusyPorts all;
  uint16_t fullBase = HoldRun(all, 100);
  ASSERT_NE(fullBase, 0);
  EXPECT_EQ(FindFreeLocalPort(fullBase, 100), 0);
}

TEST(FreePortSearch, DefaultServiceTakesTheFirstFreeCandidate) {
  InitializeSSA("/tmp");
  uint16_t expected = FindFreeLocalPort(16666, 100);
  ASSERT_NE(expected, 0);
  BusyPorts busy;
  ASSERT_TRUE(busy.Hold(expected, 1));  // now the search must move past it
  ASSERT_EQ(StartLocalSocksService(nullptr, nullptr, 0), 1);
  EXPECT_GT(GetLocalSocksServicePort(), expected);
  StopLocalSocksService();
}

TEST(Listener, BusyPortMovesUpAndHundredBusyPortsFail) {
  BusyPorts ports;
  uint16_t base = HoldRun(ports, 1);
  ASSERT_NE(base, 0);
  ASSERT_EQ(StartLocalSocksService(nullptr, nullptr, base), 1);
  // The next port up, unless another program holds that one too.
  EXPECT_GT(GetLocalSocksServicePort(), base);
  EXPECT_LT(GetLocalSocksServicePort(), base + 100);
  StopLocalSocksService();
  EXPECT_EQ(IsLocalSocksServiceStarted(), 0);

  BusyPorts hundred;
  uint16_t fullBase = HoldRun(hundred, 100);
  ASSERT_NE(fullBase, 0);
  EXPECT_EQ(StartLocalSocksService(nullptr, nullptr, fullBase), 0);
  EXPECT_EQ(Listener().LastError(), kListenerBindFailed);
  EXPECT_EQ(IsLocalSocksServiceStarted(), 0);
}

// A restart through the listener itself, without the export's pause: the new listening
// socket often gets the number the old one had, and the old accept thread, ending later,
// must not take it for its own and close it.
TEST(Listener, RestartWithoutPauseKeepsTheNewListener) {
  for (int round = 0; round < 30; ++round) {
    uint16_t bound = 0;
    ASSERT_TRUE(Listener().Open(FreeTcpPort(), &bound));
    ASSERT_TRUE(Listener().Close());
    ASSERT_TRUE(Listener().Open(FreeTcpPort(), &bound)) << "round " << round;
    // Time for the old accept thread to notice its end.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(Listener().IsOpen()) << "round " << round;
    int fd = ConnectLoopback(bound);
    EXPECT_GE(fd, 0) << "round " << round << ": the new listener was closed";
    if (fd >= 0) close(fd);
    ASSERT_TRUE(Listener().Close());
    if (fd < 0) break;
  }
  EXPECT_FALSE(Listener().IsOpen());
}

TEST(Lifecycle, InitializingAgainReportsAnInitializedEngine) {
  // Whichever test ran first in this process initialized the engine already; the
  // first call of a process gives 0, every later one 1, and neither disables ChaCha20.
  const int32_t first = InitializeSSA("/tmp");
  EXPECT_TRUE(first == 0 || first == 1) << first;
  EXPECT_EQ(InitializeSS(u"/tmp"), 1);
  EXPECT_EQ(IsChaCha20Disabled(), 0);
}

TEST(Lifecycle, StopClosesTheListenerAndEndsRelays) {
  uint16_t port = StartEngineOnFreePort();
  ASSERT_NE(port, 0);
  EchoServer echo;
  SetSSServer("127.0.0.1", echo.Port(), "pw", "none", "origin", "", "plain", "", 0, 1);
  int fd = Socks5Connect(port, "10.1.2.3", 80);  // the echo server plays the server
  ASSERT_GE(fd, 0);
  EXPECT_EQ(IsLocalSocksServiceStarted(), 1);
  StopLocalSocksService();
  EXPECT_EQ(IsLocalSocksServiceStarted(), 0);
  EXPECT_LT(ConnectLoopback(port), 0);
  EXPECT_TRUE(WaitForClose(fd, 1000));
  close(fd);
  EXPECT_TRUE(Eventually([] { return GetConnectionCount() == 0 && ConnectionThreadCount() == 0; }));
  StopLocalSocksService();  // a second stop is harmless
}

// One connection through the service to the echo server (which plays the server with
// method "none"): the address header and `text` come back, then the program closes.
void EchoOnce(uint16_t port, const std::string& text) {
  int fd = Socks5Connect(port, "10.1.2.3", 80);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendAllBytes(fd, text.data(), text.size()));
  std::string back(7 + text.size(), '\0');
  EXPECT_EQ(ReceiveBytes(fd, back.data(), back.size(), 2000), back.size());
  EXPECT_EQ(back.substr(7), text);
  close(fd);
}

// A connection thread whose connection ended waits for the next one instead of ending, and
// a connection that takes the last waiting thread starts a spare to wait in its place: a run
// of connections made one after another is served by two threads at most, whichever order
// the next connect and the last one's end come in. A stopped service leaves no thread
// waiting.
TEST(ConnectionThreads, ConnectionsOneAfterAnotherReuseTwoThreadsAtMost) {
  EchoServer echo;
  uint16_t port = StartEngineOnFreePort();
  ASSERT_NE(port, 0);
  SetSSServer("127.0.0.1", echo.Port(), "pw", "none", "origin", "", "plain", "", 0, 1);
  const uint64_t startedBefore = StartedConnectionThreadCount();
  const auto oneOrTwoWait = [] {
    const size_t waiting = WaitingConnectionThreadCount();
    return ConnectionThreadCount() == 0 && waiting >= 1 && waiting <= 2;
  };
  for (int i = 0; i < 21; ++i) {
    EchoOnce(port, "connection " + std::to_string(i));
    ASSERT_TRUE(Eventually(oneOrTwoWait)) << "connection " << i << ": " << WaitingConnectionThreadCount() << " waiting";
  }
  EXPECT_LE(StartedConnectionThreadCount() - startedBefore, 2u);
  EXPECT_EQ(echo.Accepted(), 21);

  StopEngineAndDrain();
  EXPECT_EQ(WaitingConnectionThreadCount(), 0u);
  EXPECT_TRUE(Eventually([] { return LiveConnectionThreadCount() == 0; })) << LiveConnectionThreadCount();
}

// While every thread that waited is busy, a spare waits in accept for the next connection.
TEST(ConnectionThreads, ASpareWaitsWhileTheLastWaitingThreadServes) {
  EchoServer echo;
  uint16_t port = StartEngineOnFreePort();
  ASSERT_NE(port, 0);
  SetSSServer("127.0.0.1", echo.Port(), "pw", "none", "origin", "", "plain", "", 0, 1);
  // The first connection is taken by the accept thread, which starts its thread; once it
  // ended, that thread waits in accept, alone or with a spare.
  EchoOnce(port, "first");
  ASSERT_TRUE(Eventually([] { return ConnectionThreadCount() == 0 && WaitingConnectionThreadCount() >= 1; }));
  std::vector<int> open;
  bool tookTheLast = false;
  while (!tookTheLast && WaitingConnectionThreadCount() > 0 && open.size() < 4) {
    tookTheLast = WaitingConnectionThreadCount() == 1;
    int fd = Socks5Connect(port, "10.1.2.3", 80);
    ASSERT_GE(fd, 0);
    open.push_back(fd);
    ASSERT_TRUE(Eventually([&] { return ConnectionThreadCount() == open.size(); }));
  }
  ASSERT_TRUE(tookTheLast) << "no connection took the last waiting thread";
  // A spare takes its place.
  EXPECT_TRUE(Eventually([] { return WaitingConnectionThreadCount() == 1; }))
      << WaitingConnectionThreadCount() << " waiting";
  // The spare serves the next connection.
  int fd = Socks5Connect(port, "10.1.2.3", 80);
  ASSERT_GE(fd, 0);
  open.push_back(fd);
  EXPECT_TRUE(Eventually([&] { return ConnectionThreadCount() == open.size(); }));
  for (int socket : open) close(socket);
  StopEngineAndDrain();
}

// Connections at once get threads of their own; when they end the threads wait, and the
// next burst finds them, starting no more than the one spare that waits while all serve.
TEST(ConnectionThreads, ABurstGetsAThreadPerConnection) {
  uint16_t port = StartEngineOnFreePort();
  ASSERT_NE(port, 0);
  EchoServer echo;
  SetSSServer("127.0.0.1", echo.Port(), "pw", "none", "origin", "", "plain", "", 0, 1);
  uint64_t startedInSecondRound = 0;
  for (int round = 0; round < 2; ++round) {
    const uint64_t startedBefore = StartedConnectionThreadCount();
    std::vector<int> open;
    for (int i = 0; i < 6; ++i) {
      int fd = Socks5Connect(port, "10.1.2.3", 80);
      ASSERT_GE(fd, 0);
      open.push_back(fd);
    }
    EXPECT_TRUE(Eventually([] { return ConnectionThreadCount() == 6; })) << "round " << round;
    for (size_t i = 0; i < open.size(); ++i) {
      const std::string text = "burst " + std::to_string(i);
      ASSERT_TRUE(SendAllBytes(open[i], text.data(), text.size()));
      std::string back(7 + text.size(), '\0');
      EXPECT_EQ(ReceiveBytes(open[i], back.data(), back.size(), 2000), back.size());
      EXPECT_EQ(back.substr(7), text);
      close(open[i]);
    }
    EXPECT_TRUE(Eventually([] { return ConnectionThreadCount() == 0 && WaitingConnectionThreadCount() >= 6; }))
        << "round " << round << ": " << WaitingConnectionThreadCount() << " waiting";
    if (round == 1) startedInSecondRound = StartedConnectionThreadCount() - startedBefore;
  }
  EXPECT_LE(startedInSecondRound, 1u);
  StopEngineAndDrain();
}

// Threads that waited in vain end; the accept thread then takes up the socket again, and
// the next connection is served as the first was.
TEST(ConnectionThreads, ServiceStillAnswersAfterIdleThreadsEnded) {
  const auto idleBefore = Listener().connectionThreadIdle;
  Listener().connectionThreadIdle = std::chrono::milliseconds(300);
  EchoServer echo;
  uint16_t port = StartEngineOnFreePort();
  ASSERT_NE(port, 0);
  SetSSServer("127.0.0.1", echo.Port(), "pw", "none", "origin", "", "plain", "", 0, 1);
  for (int round = 0; round < 2; ++round) {
    EchoOnce(port, "after idle " + std::to_string(round));
    EXPECT_TRUE(Eventually([] { return LiveConnectionThreadCount() == 0 && WaitingConnectionThreadCount() == 0; }))
        << "round " << round << ": " << LiveConnectionThreadCount() << " threads alive";
  }
  EXPECT_EQ(echo.Accepted(), 2);
  StopEngineAndDrain();
  Listener().connectionThreadIdle = idleBefore;
}

struct UnconfiguredCase {
  const char* name;
  const char* password;
  uint16_t port;
  const char* protocol;
  const char* obfs;
  const char* method;
};

void PrintTo(const UnconfiguredCase& c, std::ostream* out) { *out << c.name; }

class UnconfiguredServer : public ::testing::TestWithParam<UnconfiguredCase> {};

TEST_P(UnconfiguredServer, ConnectionsAreClosedWithoutAReply) {
  const UnconfiguredCase& c = GetParam();
  uint16_t port = StartEngineOnFreePort();
  ASSERT_NE(port, 0);
  // The settings belong to the process and an ignored call keeps what an earlier test
  // set: start from a stored server that is not configured (no password).
  SetSSServer("127.0.0.1", 8388, "", "none", "origin", "", "plain", "", 0, 1);
  SetSSServer("127.0.0.1", c.port, c.password, c.method, c.protocol, "", c.obfs, "", 0, 1);
  int fd = ConnectLoopback(port);
  ASSERT_GE(fd, 0);
  SendAllBytes(fd, "\x05\x01\x00", 3);
  EXPECT_EQ(ReceiveUntilClose(fd, 3000), "");
  close(fd);
  EXPECT_TRUE(Eventually([] { return GetConnectionCount() == 0; }));
  StopEngineAndDrain();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UnconfiguredServer,
    ::testing::Values(UnconfiguredCase{"NoServerSet", nullptr, 0, nullptr, nullptr, "none"},
                      UnconfiguredCase{"NullPasswordIgnored", nullptr, 8388, "origin", "plain", "none"},
                      UnconfiguredCase{"PortZeroIgnored", "pw", 0, "origin", "plain", "none"},
                      UnconfiguredCase{"EmptyProtocol", "pw", 8388, "", "plain", "none"},
                      UnconfiguredCase{"NullObfs", "pw", 8388, "origin", nullptr, "none"},
                      UnconfiguredCase{"UnknownMethod", "pw", 8388, "origin", "plain", "aes-512-cfb"},
                      UnconfiguredCase{"EmptyPassword", "", 8388, "origin", "plain", "none"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Lifecycle, NewServerKeepsTheTotals) {
  uint16_t port = StartEngineOnFreePort();
  ASSERT_NE(port, 0);
  EchoServer first, second;
  // The totals belong to the process; earlier tests in it may have counted traffic too.
  const int32_t download = GetDownloadTraffic(), upload = GetUploadTraffic();
  SetSSServer("127.0.0.1", first.Port(), "pw", "none", "origin", "", "plain", "", 0, 1);
  int fd = Socks5Connect(port, "10.0.0.1", 80);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendAllBytes(fd, "12345", 5));
  char echo[12];
  // The echo server returns the 7-byte header and the payload, both delivered.
  ASSERT_EQ(ReceiveBytes(fd, echo, 12, 3000), 12u);
  close(fd);
  EXPECT_TRUE(Eventually([&] { return GetDownloadTraffic() - download == 12 && GetUploadTraffic() - upload == 5; }));
  SetSSServer("127.0.0.1", second.Port(), "pw", "none", "origin", "", "plain", "", 0, 1);
  fd = Socks5Connect(port, "10.0.0.1", 80);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendAllBytes(fd, "abc", 3));
  ASSERT_EQ(ReceiveBytes(fd, echo, 10, 3000), 10u);
  close(fd);
  EXPECT_EQ(second.Accepted(), 1);
  EXPECT_TRUE(Eventually([&] { return GetDownloadTraffic() - download == 22 && GetUploadTraffic() - upload == 8; }));
  StopEngineAndDrain();
}

class NameResolution : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNameCacheClock([this] { return now_.load(); });
    SetNameResolver([this](const std::string& name, uint32_t* address) {
      lookups_++;
      if (name == "nowhere.invalid") return false;
      *address = htonl(0x7F000001);
      return true;
    });
  }
  void TearDown() override {
    SetNameCacheClock(nullptr);
    SetNameResolver(nullptr);
  }
  std::atomic<int64_t> now_{1'800'000'000};
  std::atomic<int> lookups_{0};
};

TEST_F(NameResolution, DottedAddressesNeverTouchTheResolver) {
  sockaddr_in address{};
  ASSERT_TRUE(ResolveServerAddress("10.0.0.1", 8388, &address));
  EXPECT_EQ(ntohl(address.sin_addr.s_addr), 0x0A000001u);
  EXPECT_EQ(ntohs(address.sin_port), 8388);
  EXPECT_EQ(lookups_.load(), 0);
}

TEST_F(NameResolution, NamesAreCachedFor48HoursThenLookedUpEveryTime) {
  // The cache belongs to the process: a name of its own for every run of this test.
  static int run = 0;
  const std::string name = "server" + std::to_string(++run) + ".example";
  sockaddr_in address{};
  ASSERT_TRUE(ResolveServerAddress(name, 1, &address));
  ASSERT_TRUE(ResolveServerAddress(name, 1, &address));
  EXPECT_EQ(lookups_.load(), 1);
  now_ += 50 * 3600;
  ASSERT_TRUE(ResolveServerAddress(name, 1, &address));
  ASSERT_TRUE(ResolveServerAddress(name, 1, &address));
  EXPECT_EQ(lookups_.load(), 3);  // an expired entry is never replaced
}

TEST_F(NameResolution, UnresolvableServerFailsAfterFourAttempts) {
  uint16_t port = StartEngineOnFreePort();
  ASSERT_NE(port, 0);
  SetSSServer("nowhere.invalid", 8388, "pw", "none", "origin", "", "plain", "", 0, 1);
  int fd = ConnectLoopback(port);
  ASSERT_GE(fd, 0);
  std::string request("\x05\x01\x00\x05\x01\x00\x01\x0a\x00\x00\x01\x00\x50", 13);
  ASSERT_TRUE(SendAllBytes(fd, request.data(), request.size()));
  // Method selection answered, then the connection closes without a CONNECT reply.
  EXPECT_EQ(ReceiveUntilClose(fd, 5000), std::string("\x05\x00", 2));
  close(fd);
  EXPECT_EQ(lookups_.load(), 4);
  StopEngineAndDrain();
}

}  // namespace
