// The suspicious-address registry through the exports, with routes recorded by a fake
// sink; and once with the rtnetlink sink inside a network namespace made by the test.

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/suspicious_registry.h"
#include "engine/recording_route_sink.h"
#include "links/links.h"
#include "links/route_manager.h"
#include "platform/platform_routes.h"
#include "support/child_process.h"

namespace {
constexpr const char* kHostMask = "255.255.255.255";
// Expected in metric2 to metric5 of each pushed row; only metric1 carries a real metric.
constexpr uint32_t kNoMetric = 0xFFFFFFFF;

// The result is in network byte order, as in the rows. inet_addr gives the same all-ones value for
// kHostMask and for text it cannot parse, so pass only well-formed addresses here.
uint32_t Address(const char* text) { return inet_addr(text); }

// Every field in order, so that a mismatch shows which one.
std::vector<uint32_t> Fields(const CRouteRow& row) {
  return {row.destination, row.mask,      row.policy,  row.nextHop, row.interfaceIndex, row.type,    row.protocol,
          row.age,         row.nextHopAS, row.metric1, row.metric2, row.metric3,        row.metric4, row.metric5};
}

// The rows in the table belong to the host program, here the test, so they are deleted by hand.
// Clearing the map afterwards keeps a second call from deleting them twice; pointers taken from
// the table are dangling from here on.
void ReleaseRows(CRouteMgr& manager) {
  for (auto& entry : manager.routeTable) delete entry.second;
  manager.routeTable.clear();
}

// The registry, its sink and its route manager are reached through free functions and outlive a
// single test, so the fixture resets all three. SetUp leaves the manager unattached: a test that
// wants an active registry calls SetRouteMgrObj or Restart itself.
class SuspiciousRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_.usable = 1;
    manager_.primaryGateway = "192.0.2.1";
    manager_.primaryInterfaceIndex = 7;
    manager_.primaryMetric = 20;
    // Fields the engine must not read: values that would show up if it did.
    manager_.secondaryGateway = "198.51.100.1";
    manager_.secondaryInterfaceIndex = 99;
    manager_.secondaryMetric = 500;
    // primaryGatewayOnLink stays 0 by default, so reading this field by mistake would turn an
    // expected type 4 into 3.
    manager_.secondaryGatewayOnLink = 1;
    SetRouteSink(&sink_);
    ClearSuspiciousConnection();
  }
  // Back to an active registry with nothing registered, routed or recorded.
  void Restart() {
    ClearSuspiciousConnection();
    ReleaseRows(manager_);
    sink_.Clear();
    SetRouteMgrObj(&manager_);
  }
  void TearDown() override {
    // Detach the manager before its rows are freed and the member is destroyed, so the engine
    // keeps no pointer to it.
    SetRouteMgrObj(nullptr);
    ClearSuspiciousConnection();
    SetRouteSink(nullptr);
    ReleaseRows(manager_);
  }

  RecordingRouteSink sink_;
  CRouteMgr manager_{};
};

TEST_F(SuspiciousRegistry, WithoutRouteManagerQueriesAnswerOneAndPushesNothing) {
  // With no manager attached the answer is 1 for any text, even an empty or malformed address, and
  // does not mean that the address is registered.
  for (const char* address : {"203.0.113.5", "127.0.0.1", "", "not an address"}) {
    PushSuspiciousConnection(address);
    EXPECT_EQ(IsSuspiciousIPAdded(address), 1) << address;
  }
  EXPECT_TRUE(sink_.Rows().empty());
  SetRouteMgrObj(&manager_);
  EXPECT_EQ(IsSuspiciousIPAdded("203.0.113.5"), 0) << "nothing was registered while inactive";
}

TEST_F(SuspiciousRegistry, FirstPushAddsOneHostRouteAndTableEntry) {
  struct Case {
    uint32_t onLink;
    uint32_t expectedType;
  };
  // Any nonzero on-link value gives type 3, not just 1, which is why 0xFFFF is tried; 0 gives type
  // 4.
  for (const Case& c : {Case{1, 3}, Case{0, 4}, Case{0xFFFF, 3}}) {
    SCOPED_TRACE(testing::Message() << "on-link " << c.onLink);
    Restart();
    manager_.primaryGatewayOnLink = c.onLink;

    PushSuspiciousConnection("203.0.113.5");
    // Zero-initialised, so policy, age and nextHopAS, which are not set below, are required to be
    // 0.
    CRouteRow expected{};
    expected.destination = Address("203.0.113.5");
    expected.mask = Address(kHostMask);
    expected.nextHop = Address("192.0.2.1");
    expected.interfaceIndex = 7;
    expected.type = c.expectedType;
    expected.protocol = 3;
    // One more than the primary metric: 20 + 1 = 21.
    expected.metric1 = 21;
    expected.metric2 = expected.metric3 = expected.metric4 = expected.metric5 = kNoMetric;
    ASSERT_EQ(sink_.Rows().size(), 1u);
    EXPECT_EQ(Fields(sink_.Rows()[0]), Fields(expected));
    ASSERT_EQ(manager_.routeTable.size(), 1u);
    // The key is the destination and the mask run together without a separator. The count is
    // asserted first because operator[] would insert a null row for a missing key, and the next
    // line dereferences it.
    ASSERT_EQ(manager_.routeTable.count("203.0.113.5255.255.255.255"), 1u);
    EXPECT_EQ(Fields(*manager_.routeTable["203.0.113.5255.255.255.255"]), Fields(expected));
    EXPECT_EQ(IsSuspiciousIPAdded("203.0.113.5"), 1);
    EXPECT_EQ(IsSuspiciousIPAdded("203.0.113.6"), 0);

    PushSuspiciousConnection("203.0.113.5");
    EXPECT_EQ(sink_.Rows().size(), 1u) << "a second push changes nothing";
    EXPECT_EQ(manager_.routeTable.size(), 1u);
  }
}

TEST_F(SuspiciousRegistry, AddressesThatGetNoRouteStayUnregistered) {
  struct Case {
    const char* name;
    uint32_t usable;
    const char* gateway;
    const char* address;
  };
  const Case cases[] = {
      {"loopback", 1, "192.0.2.1", "127.0.0.1"},
      {"other loopback address", 1, "192.0.2.1", "127.200.3.4"},
      {"manager not usable", 0, "192.0.2.1", "203.0.113.5"},
      {"empty address", 1, "192.0.2.1", ""},
      {"incomplete address", 1, "192.0.2.1", "203.0.113"},
      {"host name", 1, "192.0.2.1", "example.com"},
      {"trailing text", 1, "192.0.2.1", "203.0.113.5 "},
      {"IPv6 address", 1, "192.0.2.1", "2001:db8::1"},
      {"gateway not an IPv4 address", 1, "gateway", "203.0.113.5"},
      {"no gateway", 1, "", "203.0.113.5"},
  };
  SetRouteMgrObj(&manager_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager_.usable = c.usable;
    manager_.primaryGateway = c.gateway;
    PushSuspiciousConnection(c.address);
    // A manager is attached here, so an unregistered address answers 0, even while usable is 0.
    EXPECT_EQ(IsSuspiciousIPAdded(c.address), 0);
    // Nothing is reset between cases, so a route pushed by one case also fails the cases after it.
    EXPECT_TRUE(sink_.Rows().empty());
    EXPECT_TRUE(manager_.routeTable.empty());
  }
}

TEST_F(SuspiciousRegistry, ClearThenPushRoutesAgainAndTableKeepsFirstEntry) {
  SetRouteMgrObj(&manager_);
  PushSuspiciousConnection("203.0.113.5");
  PushSuspiciousConnection("203.0.113.9");
  const CRouteRow* first = manager_.routeTable.at("203.0.113.5255.255.255.255");

  ClearSuspiciousConnection();
  EXPECT_EQ(IsSuspiciousIPAdded("203.0.113.5"), 0);
  EXPECT_EQ(IsSuspiciousIPAdded("203.0.113.9"), 0);
  EXPECT_EQ(manager_.routeTable.size(), 2u) << "clearing leaves the recorded routes to the host";

  manager_.primaryMetric = 40;  // a changed row must not replace the recorded one
  PushSuspiciousConnection("203.0.113.5");
  // Two rows from before the clear and one from the push after it.
  ASSERT_EQ(sink_.Rows().size(), 3u);
  EXPECT_EQ(sink_.Rows()[2].destination, Address("203.0.113.5"));
  EXPECT_EQ(sink_.Rows()[2].metric1, 41u);
  EXPECT_EQ(IsSuspiciousIPAdded("203.0.113.5"), 1);
  EXPECT_EQ(IsSuspiciousIPAdded("203.0.113.9"), 0);
  EXPECT_EQ(manager_.routeTable.size(), 2u);
  // The same object, not merely an equal row: the sink got metric 41 while the table keeps the
  // first row with 21.
  EXPECT_EQ(manager_.routeTable.at("203.0.113.5255.255.255.255"), first);
  EXPECT_EQ(first->metric1, 21u);
}

// Both limits are inclusive: 300 open channels and 100 to the destination. The count comes from a
// callback, which must run only when there are enough channels, a manager is attached and the
// address is not yet registered.
TEST_F(SuspiciousRegistry, GatewayCheckPushesOnlyPastBothThresholds) {
  struct Case {
    const char* name;
    bool routeManager;
    bool registeredBefore;
    size_t openChannels;
    size_t sameDestination;
    bool pushed;
    bool counted;  // the walk over the channels ran
  };
  const Case cases[] = {
      {"below 300 open channels", true, false, 299, 299, false, false},
      {"300 open, 99 to the destination", true, false, 300, 99, false, true},
      {"300 open, 100 to the destination", true, false, 300, 100, true, true},
      {"many open, most to the destination", true, false, 8192, 5000, true, true},
      {"already registered", true, true, 300, 100, false, false},
      {"no route manager", false, false, 300, 100, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    if (c.registeredBefore) PushSuspiciousConnection("10.9.8.7");
    // Taken after the optional first push, so that the difference below covers only the check
    // itself.
    size_t routesBefore = sink_.Rows().size();
    if (!c.routeManager) SetRouteMgrObj(nullptr);

    bool counted = false;
    bool pushed = CheckSuspiciousDestination(c.openChannels, "10.9.8.7", [&] {
      counted = true;
      return c.sameDestination;
    });
    EXPECT_EQ(pushed, c.pushed);
    EXPECT_EQ(counted, c.counted);
    EXPECT_EQ(sink_.Rows().size() - routesBefore, c.pushed ? 1u : 0u);
    // Without a manager the query would answer 1 for every address and hide whether the check
    // registered this one.
    SetRouteMgrObj(&manager_);
    EXPECT_EQ(IsSuspiciousIPAdded("10.9.8.7"), c.pushed || c.registeredBefore ? 1 : 0);
  }
}

// ---- The rtnetlink sink against a real routing table, inside a namespace of our own ----

// Runs `ip` with `args`; the exit status, and the standard output in *output.
int RunIp(const std::vector<std::string>& args, std::string* output = nullptr) {
  std::vector<std::string> argv{"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess ip;
  // -1 differs from the 0 that callers test for, so a missing tool counts as a failed command.
  if (!ip.Start(argv)) return -1;
  int status = ip.Stop(0);  // no signal: waits for the exit
  if (output) *output = ip.Output();
  return status;
}

class NetworkNamespace {
 public:
  explicit NetworkNamespace(std::string name) : name_(std::move(name)) {
    created_ = RunIp({"netns", "add", name_}) == 0;
  }
  // Deletes only a namespace that this object added; if the add failed, one of that name may
  // belong to someone else.
  ~NetworkNamespace() {
    if (created_) RunIp({"netns", "delete", name_});
  }
  bool Created() const { return created_; }
  const std::string& Name() const { return name_; }
  int Run(std::vector<std::string> args, std::string* output = nullptr) const {
    // The -n option has to come before the object, hence the insertion at the front. It lets `ip`
    // act inside the namespace while the test process stays outside.
    args.insert(args.begin(), {"-n", name_});
    return RunIp(args, output);
  }

 private:
  std::string name_;
  bool created_ = false;
};

std::string LineFor(const std::string& table, const std::string& destination) {
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(destination + " ", 0) == 0) return line;
  return "";
}

TEST(SuspiciousRegistryRoutes, RtnetlinkSinkAddsHostRoutesInsideANamespace) {
  // The process id keeps test runs going on at the same time from sharing a name.
  NetworkNamespace ns("quorvex-routes-" + std::to_string(getpid()));
  if (!ns.Created()) GTEST_SKIP() << "cannot create a network namespace (needs root or CAP_NET_ADMIN and the ip tool)";
  // Both ends of the pair stay inside the namespace: nothing of the test reaches the host.
  ASSERT_EQ(ns.Run({"link", "add", "qv0", "type", "veth", "peer", "name", "qv1"}), 0);
  ASSERT_EQ(ns.Run({"address", "add", "10.77.0.1/24", "dev", "qv0"}), 0);
  ASSERT_EQ(ns.Run({"link", "set", "qv0", "up"}), 0);
  ASSERT_EQ(ns.Run({"link", "set", "qv1", "up"}), 0);

  CRouteMgr manager{};
  manager.usable = 1;
  manager.primaryMetric = 10;
  // A null sink selects the rtnetlink one, so the pushes below change a real routing table.
  SetRouteSink(nullptr);
  ClearSuspiciousConnection();
  SetRouteMgrObj(&manager);
  bool entered = false;
  // Netlink sockets belong to the namespace of the thread that opens them.
  std::thread inside([&] {
    int fd = open(("/run/netns/" + ns.Name()).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // setns moves only the calling thread. The main thread stays in its own namespace, and nothing
    // needs switching back because this thread ends.
    entered = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    if (!entered) return;
    // Looked up after setns because qv0 exists only in the namespace; a failed lookup gives 0,
    // which is checked after the join.
    manager.primaryInterfaceIndex = if_nametoindex("qv0");
    manager.primaryGateway = "10.77.0.2";  // inside the interface's subnet: indirect
    PushSuspiciousAddress("203.0.113.7");
    manager.primaryGateway = "10.88.0.1";  // outside any subnet, reachable only as on-link
    manager.primaryGatewayOnLink = 1;
    PushSuspiciousAddress("203.0.113.8");
  });
  // The thread writes `entered` and `manager` by reference, so neither may be read before the
  // join.
  inside.join();
  // `manager` is a local: the engine must let go of it before any return below, including the
  // skip.
  SetRouteMgrObj(nullptr);
  ClearSuspiciousConnection();
  if (!entered) {
    ReleaseRows(manager);
    GTEST_SKIP() << "cannot enter the network namespace (setns needs CAP_SYS_ADMIN)";
  }
  EXPECT_NE(manager.primaryInterfaceIndex, 0u);
  EXPECT_EQ(manager.routeTable.size(), 2u);
  // Freed before the next ASSERT, which would return from the test and leak the rows.
  ReleaseRows(manager);

  std::string routes;
  ASSERT_EQ(ns.Run({"-4", "route", "show"}, &routes), 0);
  SCOPED_TRACE(routes);
  std::string indirect = LineFor(routes, "203.0.113.7");
  EXPECT_NE(indirect.find("via 10.77.0.2 dev qv0"), std::string::npos);
  // The primary metric plus one: 10 + 1.
  EXPECT_NE(indirect.find("metric 11"), std::string::npos);
  EXPECT_EQ(indirect.find("onlink"), std::string::npos);
  std::string direct = LineFor(routes, "203.0.113.8");
  EXPECT_NE(direct.find("via 10.88.0.1 dev qv0"), std::string::npos);
  EXPECT_NE(direct.find("metric 11"), std::string::npos);
  // The kernel refuses a gateway it has no route to unless the route is flagged onlink, so this
  // route exists only if the sink passed the flag on.
  EXPECT_NE(direct.find("onlink"), std::string::npos);
}
}  // namespace
