// The SOCKS 5 CONNECT that the whole-machine mode's user side makes to the engine, against a
// scripted service on loopback: the greeting and the request arrive together, and the
// service's answer may come whole or in pieces, with a name as bound address, or as a refusal.
// Bytes the service sends after its reply (a server that speaks first) must stay unread.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "netd/user/socks_connect.h"
#include "support/loopback.h"

namespace {

using namespace std::string_literals;

struct AnswerCase {
  const char* name;
  std::vector<std::string> pieces;  // sent in turn, 30 ms apart
  bool thenCloses;                  // else held open until the client closes
  bool connected;
  std::string afterReply;  // what SocksConnect must leave in the socket
};

const AnswerCase kAnswerCases[] = {
    {"whole", {"\x05\x00\x05\x00\x00\x01\x0a\x00\x00\x01\x00\x50"s}, false, true, ""},
    {"choice, then the reply once the server is connected",
     {"\x05\x00"s, "\x05\x00\x00\x01"s, "\x0a\x00\x00\x01\x00\x50"s},
     false,
     true,
     ""},
    {"byte by byte", {"\x05"s, "\x00"s, "\x05"s, "\x00"s, "\x00"s, "\x01\x0a\x00\x00\x01\x00"s, "\x50"s}, false, true, ""},
    {"a name as bound address, then the server's first bytes",
     {"\x05\x00\x05\x00\x00\x03\x02hi\x00\x50SSH-2.0\r\n"s},
     false,
     true,
     "SSH-2.0\r\n"},
    {"an IPv6 bound address, then the server's first bytes",
     {"\x05\x00\x05\x00\x00\x04"s + std::string(16, '\x01') + "\x00\x50"s + "220 ready\r\n"s},
     false,
     true,
     "220 ready\r\n"},
    {"no acceptable method", {"\x05\xff"s}, true, false, ""},
    {"connection refused by the server", {"\x05\x00\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00"s}, false, false, ""},
    {"not SOCKS 5", {"\x04\x00\x05\x00\x00\x01\x0a\x00\x00\x01\x00\x50"s}, false, false, ""},
    {"an unknown address type", {"\x05\x00\x05\x00\x00\x07\x00\x00\x00\x00\x00\x00"s}, false, false, ""},
    {"closed before the reply", {"\x05\x00"s}, true, false, ""},
};

void PrintTo(const AnswerCase& answer, std::ostream* out) { *out << answer.name; }

class SocksConnectAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(SocksConnectAnswers, ConnectsOnlyOnASuccessReplyAndLeavesWhatFollowsIt) {
  const AnswerCase& answer = GetParam();
  uint16_t port = 0;
  const int listener = ListenLoopbackTcp(&port, 1);
  ASSERT_GE(listener, 0);
  std::string request;
  std::thread service([&] {
    const int peer = accept(listener, nullptr, nullptr);
    if (peer < 0) return;
    char bytes[13] = {};
    request.assign(bytes, ReceiveBytes(peer, bytes, sizeof(bytes), 5000));
    for (const std::string& piece : answer.pieces) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      SendAllBytes(peer, piece.data(), piece.size());
    }
    if (!answer.thenCloses) WaitForClose(peer, 5000);
    close(peer);
  });
  const int fd = netd::ConnectLoopback(port);
  ASSERT_GE(fd, 0);
  sockaddr_in destination{};
  destination.sin_family = AF_INET;
  inet_pton(AF_INET, "10.0.0.1", &destination.sin_addr);
  destination.sin_port = htons(80);

  EXPECT_EQ(netd::SocksConnect(fd, destination), answer.connected) << answer.name;
  if (answer.connected) {
    std::string rest(answer.afterReply.size(), '\0');
    if (!rest.empty()) {
      EXPECT_EQ(ReceiveBytes(fd, rest.data(), rest.size(), 2000), rest.size());
    }
    EXPECT_EQ(rest, answer.afterReply) << answer.name;
    // Nothing beyond it was taken or left.
    char extra;
    EXPECT_EQ(recv(fd, &extra, 1, MSG_DONTWAIT), -1) << answer.name;
  }
  close(fd);
  service.join();
  close(listener);
  // The greeting (no authentication) and the CONNECT to 10.0.0.1:80, sent together.
  EXPECT_EQ(request, "\x05\x01\x00\x05\x01\x00\x01\x0a\x00\x00\x01\x00\x50"s) << answer.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SocksConnectAnswers, testing::ValuesIn(kAnswerCases));

}  // namespace
