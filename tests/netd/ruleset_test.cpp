// The nftables text of whole-machine mode: where DNS to the local network goes, and what
// stays direct beside it.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netd/request.h"
#include "netd/ruleset.h"

namespace {

struct RulesetCase {
  const char* name;
  const char* up;
  // Lines expected in this order within one chain (by the chain's name).
  const char* chain;
  std::vector<std::string> inOrder;
  std::vector<std::string> absent;  // nowhere in the ruleset
};

class ModeRulesetText : public testing::TestWithParam<RulesetCase> {};

std::string Chain(const std::string& ruleset, const std::string& name) {
  const size_t start = ruleset.find("  chain " + name + " {");
  if (start == std::string::npos) return "";
  return ruleset.substr(start, ruleset.find("\n  }\n", start) + 1 - start);
}

TEST_P(ModeRulesetText, PlacesEachRuleWhereItTakesEffect) {
  netd::Request up;
  std::string error;
  ASSERT_TRUE(netd::ParseRequest(GetParam().up, &up, &error)) << error;
  const std::string ruleset = netd::ModeRuleset(up, {{htonl(0xC0A80100), 24}});
  const std::string chain = Chain(ruleset, GetParam().chain);
  ASSERT_FALSE(chain.empty()) << ruleset;
  size_t at = 0;
  for (const std::string& line : GetParam().inOrder) {
    const size_t found = chain.find("    " + line + "\n", at);
    ASSERT_NE(found, std::string::npos) << "\"" << line << "\" missing or out of order in\n" << chain;
    at = found + line.size();
  }
  for (const std::string& text : GetParam().absent) EXPECT_EQ(ruleset.find(text), std::string::npos) << text;
}

const char* kLocalDnsUdp = "ip daddr @lan4 udp dport 53 meta mark set 29045 return";
const char* kLocalDnsTcp = "ip daddr @lan4 tcp dport 53 reject with tcp reset";
const char* kDnat = "meta nfproto ipv4 meta mark 29045 ip daddr @lan4 udp dport 53 dnat ip to 9.9.9.9:53";

INSTANTIATE_TEST_SUITE_P(
    LocalDns, ModeRulesetText,
    testing::Values(
        // A resolver on the machine itself stays local; DNS to the router is marked for the
        // tunnel before the local-network exception would let it out.
        RulesetCase{"UdpToTheRouterEntersTheTunnel",
                    "up port=4000 server=203.0.113.7:8388 dns=9.9.9.9",
                    "capture_udp",
                    {"oif \"lo\" return", "fib daddr type { local, broadcast, multicast } return", kLocalDnsUdp,
                     "ip daddr @lan4 return", "udp dport { 67, 68 } return", "meta mark set 29045"},
                    {}},
        RulesetCase{"UdpToTheRouterGetsTheTunnelsResolver",
                    "up port=4000 server=203.0.113.7:8388 dns=9.9.9.9",
                    "nat_output",
                    {"meta nfproto ipv4 meta l4proto tcp jump capture_tcp", kDnat},
                    {}},
        RulesetCase{"TcpToTheRouterGoesToTheResolversListener",
                    "up port=4000 server=203.0.113.7:8388 dns=9.9.9.9 dnsport=4001",
                    "capture_tcp",
                    {"fib daddr type { local, broadcast, multicast } return",
                     "ip daddr @lan4 tcp dport 53 redirect to :4001", "ip daddr @lan4 return",
                     "meta l4proto tcp redirect to :4000"},
                    {"reject with tcp reset\n    ip daddr @lan4 return"}},
        RulesetCase{"TcpToTheRouterWithoutAListenerDoesNotLeaveDirect",
                    "up port=4000 server=203.0.113.7:8388 dns=9.9.9.9",
                    "capture_tcp",
                    {"fib daddr type { local, broadcast, multicast } return", kLocalDnsTcp, "ip daddr @lan4 return",
                     "meta l4proto tcp redirect to :4000"},
                    {}},
        // Without the local-network exception the router's DNS would enter the tunnel
        // unchanged, where nothing answers it: it still gets the tunnel's resolver.
        RulesetCase{"WithoutTheLocalNetworkDnsStillGetsTheTunnelsResolver",
                    "up port=4000 server=203.0.113.7:8388 lan=0 dns=9.9.9.9",
                    "nat_output",
                    {kDnat},
                    {"ip daddr @lan4 return"}},
        RulesetCase{"WithoutAResolverTheLocalNetworkStaysAsItWas",
                    "up port=4000 server=203.0.113.7:8388",
                    "capture_udp",
                    {"fib daddr type { local, broadcast, multicast } return", "ip daddr @lan4 return"},
                    {"dport 53", "dnat"}}),
    [](const testing::TestParamInfo<RulesetCase>& row) { return row.param.name; });

TEST(BlockRulesetText, TheKillSwitchLetsOutNoDnsOfItsOwn) {
  netd::Request up;
  std::string error;
  ASSERT_TRUE(netd::ParseRequest("up port=4000 server=203.0.113.7:8388 lan=1 block=1 dns=9.9.9.9", &up, &error));
  // The redirected queries leave marked for the TUN device; the resolver itself is never
  // let out directly.
  const std::string ruleset = netd::BlockRuleset(up, {{htonl(0xC0A80100), 24}});
  EXPECT_EQ(ruleset.find("9.9.9.9"), std::string::npos) << ruleset;
  EXPECT_NE(ruleset.find("meta mark 29045 accept"), std::string::npos) << ruleset;
}

}  // namespace
