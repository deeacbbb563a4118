// The shipped PAC file, evaluated by a JavaScript engine (node, when installed) the way a
// browser calls it.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sysproxy_test_support.h"

namespace {

constexpr const char* kTunnel = "PROXY 127.0.0.1:1881";

// Runs the PAC script once in node for all hosts and compares its answers, line by line, with the
// table.
TEST(PacFileTest, LocalDestinationsGoDirectAndEverythingElseOnlyThroughTheTunnel) {
  if (RunProgram({"node", "--version"}) != 0) GTEST_SKIP() << "node is not installed";
  struct Case {
    const char* host;
    const char* expected;
  };
  const Case cases[] = {
      {"intranet", "DIRECT"},      {"localhost", "DIRECT"},
      {"app.localhost", "DIRECT"}, {"printer.local", "DIRECT"},
      {"127.0.0.1", "DIRECT"},     {"127.255.1.2", "DIRECT"},
      {"169.254.10.1", "DIRECT"},  {"10.20.30.40", "DIRECT"},
      {"172.16.0.1", "DIRECT"},    {"172.31.255.255", "DIRECT"},
      {"192.168.1.1", "DIRECT"},   {"100.64.0.1", "DIRECT"},
      {"::1", "DIRECT"},           {"[::1]", "DIRECT"},
      {"fe80::1", "DIRECT"},       {"febf::1", "DIRECT"},
      {"fd12:3456::1", "DIRECT"},  {"::ffff:192.168.0.1", "DIRECT"},
      {"example.com", kTunnel},    {"www.example.com.", kTunnel},
      {"8.8.8.8", kTunnel},        {"172.32.0.1", kTunnel},
      {"172.15.255.255", kTunnel}, {"192.169.0.1", kTunnel},
      {"100.128.0.1", kTunnel},    {"11.0.0.1", kTunnel},
      {"256.1.1.1", kTunnel},      {"2001:db8::1", kTunnel},
      {"fec0::1", kTunnel},        {"fe8::1", kTunnel},
      {"::ffff:8.8.8.8", kTunnel}, {"10.example.com", kTunnel},
  };
  std::ifstream file(SHIPPED_PAC);
  std::stringstream pac;
  pac << file.rdbuf();
  // A file that can't be opened leaves the stream empty, so this catches a wrong path too.
  ASSERT_FALSE(pac.str().empty());
  // With -e there is no script path in process.argv: element 0 is node itself and the hosts start
  // at 1.
  std::string script = pac.str() +
                       "\nfor (const host of process.argv.slice(1))"
                       " console.log(FindProxyForURL('http://' + host + '/', host));\n";
  std::vector<std::string> argv = {"node", "-e", script};
  for (const Case& row : cases) argv.push_back(row.host);
  std::string output;
  ASSERT_EQ(RunProgram(argv, &output), 0);
  std::istringstream lines(output);
  // Answers come in the order the hosts were passed, so row and line advance together; a missing
  // line ends the test.
  for (const Case& row : cases) {
    std::string answer;
    ASSERT_TRUE(std::getline(lines, answer)) << row.host;
    EXPECT_EQ(answer, row.expected) << row.host;
  }
}

}  // namespace
