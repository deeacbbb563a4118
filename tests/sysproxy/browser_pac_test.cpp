// Smart Mode as a real browser sees it: headless Chromium reads GNOME's proxy settings
// (XDG_CURRENT_DESKTOP=GNOME, keyfile backend in the suite's folder), fetches the PAC file the
// desktop names and sends each page where it says. Runs only in a network namespace of its
// own with loopback alone, so the browser can reach nothing else.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "loopback_site.h"
#include "socks5_recording_server.h"
#include "support/loopback.h"
#include "sysproxy_test_support.h"

namespace {

constexpr const char* kForeignName = "site.quorvex.test";  // known only to the test's SOCKS server
constexpr const char* kPageMarker = "quorvex-browser-page";
// Chromium starts and loads one page within a few seconds; the bound only matters when it hangs.
constexpr const char* kBrowserTimeLimit = "30";

// The page's DOM as Chromium shows it after loading `url` in a fresh profile ("" when the
// browser failed).
std::string ChromiumPage(const std::string& url, const std::string& profile) {
  std::string dom;
  RunProgram({"timeout", "-k", "5", kBrowserTimeLimit, "chromium", "--headless", "--no-sandbox", "--disable-gpu",
              "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update",
              "--disable-sync", "--log-level=3", "--user-data-dir=" + profile, "--dump-dom", url},
             &dom, {"XDG_CURRENT_DESKTOP=GNOME"});
  return dom;
}

TEST(BrowserPacTest, ChromiumSendsForeignNamesThroughTheTunnelAndLoopbackDirect) {
  if (!LoopbackOnlyNetworkProblem().empty()) GTEST_SKIP() << LoopbackOnlyNetworkProblem();
  if (RunProgram({"chromium", "--version"}) != 0) GTEST_SKIP() << "chromium is not installed";
  Socks5RecordingServer socks(std::map<std::string, std::string>{{kForeignName, "127.0.0.1"}});
  ASSERT_NE(socks.Port(), 0);
  LoopbackSite site(std::string("<html><body><p>") + kPageMarker + "</p></body></html>", nullptr, "text/html");
  ASSERT_GT(site.Port(), 0);
  const int listenPort = FreeTcpPort();
  ASSERT_EQ(Sysproxy().start_privoxy(5, "127.0.0.1", socks.Port(), "", "", "127.0.0.1", listenPort, SHIPPED_PAC), 1);
  ASSERT_EQ(Sysproxy().ChangeSystemProxy(1), 1);

  struct Case {
    const char* what;
    std::string host;
    bool throughTunnel;
  };
  const Case cases[] = {
      {"a foreign name", kForeignName, true},
      {"a loopback address", "127.0.0.1", false},
  };
  int profiles = 0;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    const std::string url = "http://" + row.host + ":" + std::to_string(site.Port()) + "/payload";
    const std::string profile = SuiteFolder() + "/chromium-" + std::to_string(++profiles);
    std::filesystem::create_directories(profile);
    EXPECT_NE(ChromiumPage(url, profile).find(kPageMarker), std::string::npos) << url;
    // Chromium's own update checks also go through the tunnel (foreign names): only requests
    // for the site's port count.
    std::vector<SocksRequest> forSite;
    for (const SocksRequest& request : socks.Requests())
      if (request.port == site.Port() && request.host == row.host) forSite.push_back(request);
    EXPECT_EQ(!forSite.empty(), row.throughTunnel);
    // The name reached the tunnel as a name: nothing resolved it on this side.
    for (const SocksRequest& request : forSite) EXPECT_EQ(request.atyp, 3);
  }
  std::vector<std::string> hosts = site.HostHeaders();
  EXPECT_NE(std::find(hosts.begin(), hosts.end(), std::string(kForeignName) + ":" + std::to_string(site.Port())),
            hosts.end());
  Sysproxy().stop_proxy();
}

}  // namespace
