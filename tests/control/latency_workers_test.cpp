// The latency test's eight workers over the server list: loopback servers answer, names
// that do not resolve give 1000, a second run starts from nothing, and every worker reports.

#include "control/latency_test.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace quorvex {
namespace {

CServerItem Server(const std::string& id, const std::string& ip) {
  CServerItem item;
  item.serverid = id;
  item.serverip = ip;
  return item;
}

TEST(LatencyWorkers, LoopbackServersAnswerUnresolvableOnesGiveTheTimeout) {
  std::vector<CServerItem> servers;
  for (int i = 0; i < 40; ++i) servers.push_back(Server("lo" + std::to_string(i), "127.0.0." + std::to_string(i + 1)));
  servers.push_back(Server("name", "localhost"));
  servers.push_back(Server("invalid", "no-such-server.invalid"));
  servers.push_back(Server("empty", ""));
  std::atomic<int> reports{0};
  CLatencyTest test([&] { ++reports; });
  test.Run(servers);
  test.Wait();
  EXPECT_EQ(reports.load(), kLatencyWorkers);
  const auto results = test.Results();
  ASSERT_EQ(results.size(), servers.size());
  for (int i = 0; i < 40; ++i) EXPECT_LT(results.at("lo" + std::to_string(i)).round_trip_ms, 1000u) << i;
  EXPECT_LT(results.at("name").round_trip_ms, 1000u);
  EXPECT_EQ(results.at("invalid").round_trip_ms, 1000u);
  EXPECT_EQ(results.at("empty").round_trip_ms, 1000u);
}

TEST(LatencyWorkers, SecondRunClearsTheFirst) {
  CLatencyTest test(nullptr);
  test.Run({Server("a", "127.0.0.1"), Server("b", "127.0.0.2")});
  test.Wait();
  ASSERT_EQ(test.Results().size(), 2u);
  test.Run({Server("c", "127.0.0.3")});
  test.Wait();
  const auto results = test.Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results.count("c"), 1u);
}

TEST(LatencyWorkers, NoServersStillReportsOncePerWorker) {
  std::atomic<int> reports{0};
  CLatencyTest test([&] { ++reports; });
  test.Run({});
  test.Wait();
  EXPECT_EQ(reports.load(), kLatencyWorkers);
  EXPECT_TRUE(test.Results().empty());
}

// Runs only inside the network namespace that tests/control/in_namespace.sh makes (its own
// CTest entry): ICMP datagram sockets are allowed there, and QUORVEX_TEST_SILENT_ADDRESS is an
// address whose far end drops everything.
TEST(LatencyWorkersInNamespace, DISABLED_IcmpAnswersAndASilentAddressGivesTheTimeout) {
  const char* silent = std::getenv("QUORVEX_TEST_SILENT_ADDRESS");
  ASSERT_NE(silent, nullptr) << "run through in_namespace.sh";
  CIcmpPinger pinger;
  ASSERT_TRUE(pinger.UsesIcmp()) << "the namespace allows ICMP datagram sockets";
  std::vector<CServerItem> servers;
  for (int i = 0; i < 40; ++i) servers.push_back(Server("lo" + std::to_string(i), "127.0.0." + std::to_string(i + 1)));
  servers.push_back(Server("silent", silent));
  CLatencyTest test(nullptr);
  test.Run(servers);
  test.Wait();
  const auto results = test.Results();
  for (int i = 0; i < 40; ++i) {
    EXPECT_LT(results.at("lo" + std::to_string(i)).round_trip_ms, 1000u) << i;
    EXPECT_EQ(results.at("lo" + std::to_string(i)).method, PingMethod::kIcmp);
  }
  EXPECT_EQ(results.at("silent").round_trip_ms, 1000u);
  // The TCP fallback waits the same way for a silent address.
  EXPECT_FALSE(TcpConnectWithin(silent, 443, 300));
}

}  // namespace
}  // namespace quorvex
