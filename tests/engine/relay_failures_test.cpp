// Failures that leave the tunnel's stream out of step end the relay. A server stream that
// fails the protocol's checks: our ShadowsocksR test server flips one byte in the middle
// of its second write of relayed data, and the engine must close the local program's
// connection and deliver nothing of that packet or of any later one (the server keeps
// sending well-formed packets after it). A send to the server that cannot complete: the
// bytes it drops would leave the server reading the rest out of step.

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine_fixture.h"
#include "plugin_pipeline.h"

namespace {

// A target that answers its one connection with `first`, waits for Release(), sends a
// second message and then one more every 100 ms (at most 100) until it is destroyed or
// the connection breaks. Each message travels as one write of the server to the client.
class ScriptedTarget {
 public:
  explicit ScriptedTarget(std::string first) : first_(std::move(first)) {
    listen_ = ListenLoopbackTcp(&port_, 1);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedTarget() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
    close(listen_);
  }
  uint16_t Port() const { return port_; }
  void Release() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      released_ = true;
    }
    changed_.notify_all();
  }

 private:
  void Serve() {
    pollfd p{listen_, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) return;
    int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    if (SendAllBytes(fd, first_.data(), first_.size())) {
      std::unique_lock<std::mutex> hold(lock_);
      changed_.wait_for(hold, std::chrono::seconds(10), [this] { return released_ || stop_; });
      for (int i = 0; i < 100 && !stop_; ++i) {
        const std::string message = RandomPayload(200, 100 + i);
        if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(message.size())) break;
        changed_.wait_for(hold, std::chrono::milliseconds(100), [this] { return stop_; });
      }
    }
    close(fd);
  }

  std::string first_;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool released_ = false;
  bool stop_ = false;
};

// What arrives on `fd` until the peer closes it or `timeoutMs` pass.
struct Arrival {
  std::string bytes;
  bool closed = false;
};
Arrival ReadUntilClose(int fd, int timeoutMs) {
  Arrival arrival;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return arrival;
    ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) {
      arrival.closed = true;
      return arrival;
    }
    arrival.bytes.append(buffer, static_cast<size_t>(n));
  }
}

struct TamperCase {
  const char* protocol;
  const char* obfs;
};

class TamperedServerStream : public ::testing::TestWithParam<TamperCase> {
 protected:
  void TearDown() override { StopEngineAndDrain(); }
};

TEST_P(TamperedServerStream, EndsTheLocalConnectionAndDeliversNothingAfterIt) {
  const TamperCase& c = GetParam();
  plugin_test::TunnelSettings settings{"aes-256-cfb", "tamper secret", c.protocol, "", c.obfs, ""};
  plugin_test::SsrTestServer server;
  ASSERT_TRUE(server.Start(settings, /*udp=*/false, {"--tamper-reply", "2"}));
  const std::string first = RandomPayload(100, 1);
  ScriptedTarget target(first);
  const uint16_t socksPort = StartEngineOnFreePort();
  ASSERT_NE(socksPort, 0);
  SetSSServer("127.0.0.1", server.Port(), "tamper secret", "aes-256-cfb", c.protocol, "", c.obfs, "", 0, 0);

  int fd = Socks5Connect(socksPort, "127.0.0.1", target.Port());
  ASSERT_GE(fd, 0);
  std::string received(first.size(), '\0');
  ASSERT_EQ(ReceiveBytes(fd, received.data(), received.size(), 10000), first.size()) << server.Log();
  EXPECT_TRUE(received == first);

  target.Release();
  Arrival rest = ReadUntilClose(fd, 5000);
  close(fd);
  EXPECT_TRUE(rest.closed) << "the local connection stayed open\n" << server.Log();
  EXPECT_EQ(rest.bytes.size(), 0u) << "bytes after the tampered packet reached the local program";
  EXPECT_NE(server.Log().find("tampered with reply write 2"), std::string::npos) << server.Log();
}

INSTANTIATE_TEST_SUITE_P(AuthProtocols, TamperedServerStream,
                         ::testing::Values(TamperCase{"auth_sha1_v4", "plain"}, TamperCase{"auth_aes128_md5", "plain"},
                                           TamperCase{"auth_aes128_sha1", "tls1.2_ticket_auth"},
                                           TamperCase{"auth_chain_a", "plain"},
                                           TamperCase{"auth_chain_a", "http_simple"}),
                         [](const ::testing::TestParamInfo<TamperCase>& p) {
                           std::string name = std::string(p.param.protocol) + "_" + p.param.obfs;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// A server that accepts and never reads: once the socket buffers are full the relay's
// send to it times out part-way, and the relay must end instead of reading on.
TEST(StalledServer, ASendThatCannotCompleteEndsTheRelay) {
  uint16_t serverPort = 0;
  int listener = ListenLoopbackTcp(&serverPort, 1);
  ASSERT_GE(listener, 0);
  const uint16_t socksPort = StartEngineOnFreePort();
  ASSERT_NE(socksPort, 0);
  SetSSServer("127.0.0.1", serverPort, "stall secret", "aes-256-cfb", "origin", "", "plain", "", 0, 0);

  int fd = Socks5Connect(socksPort, "127.0.0.1", 9);
  ASSERT_GE(fd, 0);
  pollfd p{listener, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  int server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(server, 0);

  // Writes until the engine closes the connection; the relay's send waits 10 s at most.
  const std::string chunk(64 * 1024, 'x');
  bool closed = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
  while (!closed && std::chrono::steady_clock::now() < deadline) {
    pollfd local{fd, POLLIN | POLLOUT, 0};
    if (poll(&local, 1, 100) <= 0) continue;
    if (local.revents & (POLLIN | POLLHUP | POLLERR)) {
      char byte;
      ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT);
      closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    } else if (local.revents & POLLOUT) {
      ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      closed = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
    }
  }
  EXPECT_TRUE(closed) << "the relay went on after a send to the server failed";
  close(fd);
  close(server);
  close(listener);
  StopEngineAndDrain();
}

}  // namespace
