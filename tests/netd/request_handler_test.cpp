// Who may ask the helper, which connection owns the mode, and what closing a connection
// does, against a recording stand-in for the system's network.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netd/request_handler.h"

namespace {

class RecordingControl : public netd::NetworkControl {
 public:
  void RemoveLeftovers() override { calls.push_back("leftovers"); }
  bool SetUp(const netd::Request& up, uid_t owner, int* tunFd, std::string* error) override {
    *tunFd = -1;
    // The formatted request starts with its own verb, so a set-up is recorded as "up up port=4000
    // ...", and a block likewise as "block block ...".
    calls.push_back("up " + netd::FormatRequest(up) + " owner=" + std::to_string(owner));
    if (failSetUp) *error = "refused by the system";
    // A set-up replaces any block held before it: after "block lan=0", an up with block=1 leaves
    // the flag true and an up without it clears the flag.
    block = up.blockWhenDown && !failSetUp;
    return !failSetUp;
  }
  bool Block(const netd::Request& request, std::string*) override {
    calls.push_back("block " + netd::FormatRequest(request));
    block = true;
    return true;
  }
  void TakeDown(bool keepBlock) override {
    calls.push_back(keepBlock ? "down keep-block" : "down");
    // With keepBlock the flag stays as SetUp or Block last set it, which is how status can still
    // say block=1 once the mode is off.
    if (!keepBlock) block = false;
  }
  bool AddBypass(uint32_t address, std::string*) override {
    calls.push_back("bypass " + netd::AddressText(address));
    return true;
  }
  void RefreshLocalNetworks() override { calls.push_back("refresh"); }
  bool BlockHolds() override { return block; }

  std::vector<std::string> calls;
  bool failSetUp = false;
  bool block = false;
};

const char* kUp = "up port=4000 server=203.0.113.7:8388";

class RequestHandlerTest : public testing::Test {
 protected:
  // The default groups match nothing in the policy, so such a peer gets in by its uid or not at
  // all.
  netd::PeerIdentity Peer(uid_t uid, gid_t gid = 100, std::vector<gid_t> groups = {}) {
    netd::PeerIdentity peer;
    peer.uid = uid;
    peer.gid = gid;
    peer.groups = std::move(groups);
    return peer;
  }
  RecordingControl control;
  // Declared above the handler, like control, because members are initialised in declaration order
  // and the handler is built from both.
  netd::AccessPolicy policy{gid_t{990}, {1500}};
  netd::RequestHandler handler{control, policy};
};

TEST_F(RequestHandlerTest, UsersOutsideTheGroupAndListAreRefusedAndNothingChanges) {
  for (const char* line : {kUp, "restore", "status", "bypass addr=198.51.100.1", "down", "block lan=1"}) {
    // rfind with position 0 tests for a prefix, so the rest of the refusal's text may vary.
    EXPECT_EQ(handler.Handle(3, Peer(1000), line).rfind("error not allowed", 0), 0u) << line;
  }
  EXPECT_TRUE(control.calls.empty());
  EXPECT_FALSE(handler.Active());
}

TEST_F(RequestHandlerTest, RootTheListedUidAndGroupMembersAreAllowed) {
  EXPECT_EQ(handler.Handle(3, Peer(0, 0), "status"), "ok mode=off block=0");
  EXPECT_EQ(handler.Handle(3, Peer(1500), "status"), "ok mode=off block=0");
  EXPECT_EQ(handler.Handle(3, Peer(1000, 990), "status"), "ok mode=off block=0");
  // The group that counts is second in the supplementary list, so checking the primary group or
  // the first entry alone would fail here.
  EXPECT_EQ(handler.Handle(3, Peer(1000, 100, {27, 990}), "status"), "ok mode=off block=0");
}

TEST_F(RequestHandlerTest, BadFieldsAreRefusedBeforeTheSystemIsTouched) {
  EXPECT_EQ(handler.Handle(3, Peer(0), "up port=0 server=203.0.113.7:8388"),
            "error port must be a number from 1 to 65535");
  EXPECT_EQ(handler.Handle(3, Peer(0), std::string(kUp) + " tun=" + std::string(100, 'a')).rfind("error tun", 0), 0u);
  EXPECT_TRUE(control.calls.empty());
}

TEST_F(RequestHandlerTest, TheOwnerClosingGivesTheNetworkBackButAKillSwitchHolds) {
  EXPECT_EQ(handler.Handle(3, Peer(1500), std::string(kUp) + " block=1"), "ok tun=quorvex0");
  // Same uid as the owner but another connection: ownership goes with the connection, not with the
  // user.
  EXPECT_EQ(handler.Handle(4, Peer(1500), kUp), "error whole-machine mode is in use by another client");
  EXPECT_EQ(handler.Handle(4, Peer(1500), "down"), "error whole-machine mode was not set up on this connection");
  handler.Closed(4);  // not the owner: nothing happens
  // Still the one set-up: neither the two refusals nor the other connection's closing reached the
  // system.
  EXPECT_EQ(control.calls.size(), 1u);
  EXPECT_EQ(control.calls[0], "up up port=4000 server=203.0.113.7:8388 lan=1 block=1 tun=quorvex0 owner=1500");
  handler.Closed(3);
  EXPECT_EQ(control.calls.back(), "down keep-block");
  EXPECT_FALSE(handler.Active());
  EXPECT_EQ(handler.Handle(5, Peer(1500), "status"), "ok mode=off block=1");
  // Another client lifts the block held after the crash.
  EXPECT_EQ(handler.Handle(5, Peer(1500), "restore"), "ok");
  EXPECT_EQ(control.calls.back(), "down");
  EXPECT_EQ(handler.Handle(5, Peer(1500), "status"), "ok mode=off block=0");
}

TEST_F(RequestHandlerTest, TheUsersDisconnectLiftsTheKillSwitch) {
  ASSERT_EQ(handler.Handle(3, Peer(1500), std::string(kUp) + " block=1"), "ok tun=quorvex0");
  EXPECT_EQ(handler.Handle(3, Peer(1500), "bypass addr=198.51.100.1"), "ok");
  EXPECT_EQ(control.calls.back(), "bypass 198.51.100.1");
  EXPECT_EQ(handler.Handle(3, Peer(1500), "down"), "ok");
  EXPECT_EQ(control.calls.back(), "down");
  handler.Closed(3);
  EXPECT_EQ(control.calls.back(), "down");
  // Up, bypass and down. A second plain "down" on closing would get past the check of the last
  // call, so the count is what rules it out.
  EXPECT_EQ(control.calls.size(), 3u);
}

TEST_F(RequestHandlerTest, AFailedSetUpLeavesTheModeOffWithTheSystemsReason) {
  control.failSetUp = true;
  EXPECT_EQ(handler.Handle(3, Peer(1500), kUp), "error refused by the system");
  EXPECT_FALSE(handler.Active());
  handler.Closed(3);
  // A failed set-up leaves no owner behind, so closing the connection takes nothing down.
  EXPECT_EQ(control.calls.size(), 1u);
}

// A connect with the kill switch blocks before it asks the service: the block holds when
// the connecting client dies or its connect fails, gives way to the mode's own kill switch,
// and only a user's disconnect or restore lifts it.
TEST_F(RequestHandlerTest, ABlockFromTheClickHoldsUntilTheUserLiftsIt) {
  EXPECT_EQ(handler.Handle(3, Peer(1500), "block lan=1 allow=198.51.100.4:443"), "ok block=1");
  EXPECT_EQ(handler.Handle(3, Peer(1500), "block lan=1 server=203.0.113.7:8388 allow=198.51.100.4:443"),
            "ok block=1");
  EXPECT_EQ(control.calls.back(), "block block lan=1 server=203.0.113.7:8388 allow=198.51.100.4:443");
  handler.Closed(3);  // the client died while connecting
  // The two block requests and nothing more: a block without the mode is not undone when its
  // connection closes.
  EXPECT_EQ(control.calls.size(), 2u);
  EXPECT_EQ(handler.Handle(4, Peer(1500), "status"), "ok mode=off block=1");

  // Connecting again: the mode's up replaces it; the owner's disconnect lifts it.
  EXPECT_EQ(handler.Handle(4, Peer(1500), "block lan=0"), "ok block=1");
  ASSERT_EQ(handler.Handle(4, Peer(1500), std::string(kUp) + " block=1"), "ok tun=quorvex0");
  // The connection that owns the mode gets a different reason from any other connection, which is
  // told that another client has it.
  EXPECT_EQ(handler.Handle(4, Peer(1500), "block lan=0"), "error whole-machine mode is already on");
  EXPECT_EQ(handler.Handle(5, Peer(1500), "block lan=0"), "error whole-machine mode is in use by another client");
  EXPECT_EQ(handler.Handle(4, Peer(1500), "down"), "ok");
  EXPECT_EQ(handler.Handle(4, Peer(1500), "status"), "ok mode=off block=0");

  EXPECT_EQ(handler.Handle(6, Peer(1500), "block lan=1"), "ok block=1");
  // Connection 6 placed the block and is still open, yet connection 7 may lift it.
  EXPECT_EQ(handler.Handle(7, Peer(1500), "restore"), "ok");
  EXPECT_EQ(handler.Handle(7, Peer(1500), "status"), "ok mode=off block=0");
}

}  // namespace
