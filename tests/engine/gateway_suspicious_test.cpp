// The gateway's suspicious-destination check: with 300 open channels on one gateway
// connection, a destination holding 100 of them is registered (its host route recorded
// by a fake sink); below either threshold nothing is.

#include "engine/recording_route_sink.h"
#include "gateway_fixture.h"
#include "platform/platform_routes.h"

namespace gateway_test {
namespace {

class GatewaySuspiciousDestination : public GatewayAgainstPlainServer {
 protected:
  void SetUp() override {
    GatewayAgainstPlainServer::SetUp();
    manager_.usable = 1;
    manager_.primaryGateway = "192.0.2.1";
    manager_.primaryInterfaceIndex = 7;
    SetRouteSink(&sink_);
    ClearSuspiciousConnection();
    SetRouteMgrObj(&manager_);
  }
  void TearDown() override {
    GatewayAgainstPlainServer::TearDown();
    SetRouteMgrObj(nullptr);
    ClearSuspiciousConnection();
    SetRouteSink(nullptr);
    for (auto& entry : manager_.routeTable) delete entry.second;
  }
  RecordingRouteSink sink_;
  CRouteMgr manager_{};
};

TEST_F(GatewaySuspiciousDestination, HundredOfThreeHundredChannelsToOneDestination) {
  const uint32_t suspect = 0x0A090807;  // 10.9.8.7
  udpgw::Client client;
  ASSERT_TRUE(client.Connect(socksPort_));
  // 200 channels to other destinations, then 99 to the suspect: 299 open, 99 to it.
  uint16_t id = 1;
  for (; id <= 200; ++id) ASSERT_TRUE(client.Send(FrameTo(id, 0x0A000000 + id, 53, "x")));
  for (; id <= 299; ++id) ASSERT_TRUE(client.Send(FrameTo(id, suspect, 53, "x")));
  ASSERT_TRUE(Eventually([] { return GetConnectionCount() == 1 + 299; }));
  // Another port of the suspect is another destination.
  ASSERT_TRUE(client.Send(FrameTo(id++, suspect, 54, "x")));
  ASSERT_TRUE(Eventually([] { return GetConnectionCount() == 1 + 300; }));
  EXPECT_EQ(IsSuspiciousIPAdded("10.9.8.7"), 0);
  EXPECT_TRUE(sink_.Rows().empty());

  ASSERT_TRUE(client.Send(FrameTo(id, suspect, 53, "x")));
  ASSERT_TRUE(Eventually([] { return IsSuspiciousIPAdded("10.9.8.7") == 1; }));
  ASSERT_EQ(sink_.Rows().size(), 1u);
  EXPECT_EQ(sink_.Rows()[0].destination, htonl(suspect));
  client.Close();
  EXPECT_TRUE(Eventually([] { return GetConnectionCount() == 0; }));
}

}  // namespace
}  // namespace gateway_test
