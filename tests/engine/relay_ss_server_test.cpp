// The engine against Debian's ss-server: every method it knows, payloads both ways,
// counters, concurrency and the stop signal.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "links/wire_names.h"

namespace {

// Every method of the wire-name list except the two that Debian's ss-server lacks.
std::vector<const char*> SsServerMethods() {
  std::vector<const char*> methods;
  for (const char* method : links::kCipherMethods)
    if (std::string(method) != "none" && std::string(method) != "rc4-md5-6") methods.push_back(method);
  return methods;
}

class SsServerRelay : public ::testing::Test {
 protected:
  void SetUpFor(const std::string& method) {
    ASSERT_TRUE(ss_.Start(method, "correct horse")) << "ss-server did not start for " << method;
    socksPort_ = StartEngineOnFreePort();
    ASSERT_NE(socksPort_, 0);
    SetSSServer("127.0.0.1", ss_.Port(), "correct horse", method.c_str(), "origin", "", "plain", "", 0, 1);
  }
  void TearDown() override {
    StopEngineAndDrain();
    ss_.Stop();
  }

  // Sends `payload` through the tunnel to the echo server and reads it back.
  ::testing::AssertionResult RoundTrip(const std::string& payload) {
    int fd = Socks5Connect(socksPort_, "127.0.0.1", echo_.Port());
    if (fd < 0) return ::testing::AssertionFailure() << "SOCKS connect failed";
    std::string received(payload.size(), '\0');
    std::thread writer([&] { SendAllBytes(fd, payload.data(), payload.size()); });
    size_t got = ReceiveBytes(fd, received.data(), received.size(), 10000);
    writer.join();
    close(fd);
    if (got != payload.size()) return ::testing::AssertionFailure() << "got " << got << " of " << payload.size();
    if (received != payload) return ::testing::AssertionFailure() << "payload corrupted";
    return ::testing::AssertionSuccess();
  }

  SsServer ss_;
  EchoServer echo_;
  uint16_t socksPort_ = 0;
};

class EveryMethod : public SsServerRelay, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryMethod, PayloadsArriveIntactBothWays) {
  SetUpFor(GetParam());
  for (size_t size : {size_t{1}, size_t{64 * 1024}, size_t{16 * 1024 * 1024}}) {
    EXPECT_TRUE(RoundTrip(RandomPayload(size, static_cast<uint32_t>(size)))) << size << " bytes";
  }
  // An empty exchange: the tunnel opens and closes without a byte of payload.
  int before = echo_.Accepted();
  int fd = Socks5Connect(socksPort_, "127.0.0.1", echo_.Port());
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(Eventually([&] { return echo_.Accepted() == before + 1; }));
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(SsServer, EveryMethod, ::testing::ValuesIn(SsServerMethods()), [](const auto& param) {
  std::string name = param.param;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

TEST_F(SsServerRelay, HostNameDestinationIsResolvedByTheServer) {
  SetUpFor("aes-256-cfb");
  // The engine answers the SOCKS request once it reaches the server, whatever the server
  // makes of the name, so a refused request is the engine's fault.
  int fd = Socks5Connect(socksPort_, "localhost", echo_.Port());
  ASSERT_GE(fd, 0);
  const std::string payload = RandomPayload(4096, 7);
  ASSERT_TRUE(SendAllBytes(fd, payload.data(), payload.size()));
  std::string received(payload.size(), '\0');
  EXPECT_EQ(ReceiveBytes(fd, received.data(), received.size(), 10000), payload.size());
  EXPECT_EQ(received, payload);
  close(fd);
}

TEST_F(SsServerRelay, CountersAreExactForAKnownTransfer) {
  SetUpFor("aes-256-cfb");
  const int32_t uploadBefore = GetUploadTraffic();
  const int32_t downloadBefore = GetDownloadTraffic();
  const size_t size = 300000;
  ASSERT_TRUE(RoundTrip(RandomPayload(size, 3)));
  // Download counts payload delivered to the local program; upload counts bytes written
  // to the server by the relay (a stream cipher adds none after the first packet, which
  // carried the IV with the address header).
  EXPECT_TRUE(Eventually([&] { return GetDownloadTraffic() - downloadBefore == static_cast<int32_t>(size); }));
  EXPECT_EQ(GetUploadTraffic() - uploadBefore, static_cast<int32_t>(size));
  EXPECT_GE(GetLatency(), 1);
  EXPECT_TRUE(Eventually([] { return GetConnectionCount() == 0; }));
}

TEST_F(SsServerRelay, TwoHundredConcurrentConnectionsOfOneMebibyte) {
  SetUpFor("aes-256-cfb");
  constexpr int kConnections = 200;
  const std::string payload = RandomPayload(1024 * 1024, 11);
  std::atomic<int> intact{0};
  std::atomic<uint64_t> peak{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kConnections; ++i) {
    clients.emplace_back([&] {
      int fd = Socks5Connect(socksPort_, "127.0.0.1", echo_.Port());
      if (fd < 0) return;
      std::string received(payload.size(), '\0');
      std::thread writer([&] { SendAllBytes(fd, payload.data(), payload.size()); });
      size_t got = ReceiveBytes(fd, received.data(), received.size(), 60000);
      uint64_t count = GetConnectionCount();
      uint64_t seen = peak.load();
      while (count > seen && !peak.compare_exchange_weak(seen, count)) {
      }
      writer.join();
      close(fd);
      if (got == payload.size() && received == payload) intact++;
    });
  }
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(intact.load(), kConnections);
  EXPECT_LE(peak.load(), static_cast<uint64_t>(kConnections));
  EXPECT_TRUE(Eventually([] { return GetConnectionCount() == 0; }, std::chrono::milliseconds(10000)));
}

TEST_F(SsServerRelay, DisableEndsRelaysButKeepsListening) {
  SetUpFor("chacha20-ietf");
  int fd = Socks5Connect(socksPort_, "127.0.0.1", echo_.Port());
  ASSERT_GE(fd, 0);
  DisableSSEngine();  // returns after its 500 ms pause, longer than the relay's poll period
  EXPECT_TRUE(WaitForClose(fd, 1000));
  close(fd);
  EXPECT_EQ(IsLocalSocksServiceStarted(), 1);
  int probe = ConnectLoopback(socksPort_);
  EXPECT_GE(probe, 0);
  close(probe);
  EnableSSEngine();
  EXPECT_TRUE(RoundTrip("after enable"));
}

TEST_F(SsServerRelay, ServerClosingEndsTheLocalConnection) {
  SetUpFor("aes-128-ctr");
  int fd = Socks5Connect(socksPort_, "127.0.0.1", echo_.Port());
  ASSERT_GE(fd, 0);
  ss_.Stop();
  EXPECT_TRUE(WaitForClose(fd, 3000));
  close(fd);
  EXPECT_TRUE(Eventually([] { return GetConnectionCount() == 0; }));
}

// A target that takes one connection and, as an HTTP/1.0 server does, ends it with its last
// bytes: it sends `reply` and closes at once, or reads until the program's close.
class OneShotTarget {
 public:
  explicit OneShotTarget(std::string reply) : reply_(std::move(reply)) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listen_, 1) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      int fd = accept(listen_, nullptr, nullptr);
      if (fd < 0) return;
      if (reply_.empty())
        received_ = ReceiveUntilClose(fd, 10000);
      else
        SendAllBytes(fd, reply_.data(), reply_.size());
      close(fd);
    });
  }
  ~OneShotTarget() {
    shutdown(listen_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(listen_);
  }
  uint16_t Port() const { return port_; }
  // What the target read, once the connection ended.
  std::string Received() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  std::string reply_;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::string received_;
};

// Bytes that come in together with their sender's close are relayed whole before the
// relay ends, in either direction, whether they fit one read or take many.
TEST_F(SsServerRelay, LastBytesBeforeACloseArriveWhole) {
  SetUpFor("chacha20-ietf");
  for (size_t size : {size_t{1024}, size_t{3} << 20}) {
    std::string payload(size, '\0');
    for (size_t i = 0; i < size; ++i) payload[i] = static_cast<char>(i * 131 + i / 7);

    OneShotTarget replying(payload);
    int fd = Socks5Connect(socksPort_, "127.0.0.1", replying.Port());
    ASSERT_GE(fd, 0);
    std::string received = ReceiveUntilClose(fd, 10000);
    close(fd);
    EXPECT_EQ(received.size(), size) << "reply of " << size;
    EXPECT_TRUE(received == payload) << "reply of " << size << " corrupted";

    OneShotTarget reading("");
    fd = Socks5Connect(socksPort_, "127.0.0.1", reading.Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAllBytes(fd, payload.data(), payload.size()));
    close(fd);
    received = reading.Received();
    EXPECT_EQ(received.size(), size) << "request of " << size;
    EXPECT_TRUE(received == payload) << "request of " << size << " corrupted";
  }
}

}  // namespace
