#pragma once
// The whole product on loopback for the connect-flow tests: the demo subscription service,
// Debian's ss-server and a v2ray VMess server behind it, a web site over HTTP and HTTPS, and
// an installation folder of the client (quorvex-cli, liblinks.so, libsysproxy*.so, bak.pac,
// quorproxy/quorlink) of the test's own, with private desktop proxy settings
// (GSETTINGS_BACKEND=keyfile under a private XDG_CONFIG_HOME).

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/loopback.h"
#include "test_support.h"

namespace quorvex::test {

inline constexpr char kVmessUserId[] = "6f1f2c1e-7b1a-4d43-9f3e-5c0de0a1b2c3";
inline constexpr char kSitePage[] = "<html><body>through the tunnel</body></html>";

// A small web site on loopback: "/" and "/robots.txt", over HTTP or HTTPS (test CA).
class LoopbackSite {
 public:
  explicit LoopbackSite(bool tls);
  ~LoopbackSite();
  int Port() const { return port_; }
  std::string Url(const std::string& path) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  bool tls_ = false;
};

// Debian's v2ray as a VMess server (WebSocket on "/vmess") on a free loopback port.
class VmessServer {
 public:
  bool Start();
  int Port() const { return port_; }

 private:
  TempFolder folder_{"v2ray-server"};
  ChildProcess process_;
  int port_ = 0;
};

// Another program's SOCKS 5 proxy on a fixed loopback port (as other proxy clients hold the
// core's port 10808): no authentication, CONNECT to IPv4 or names, relayed as they come.
class ForeignSocksRelay {
 public:
  explicit ForeignSocksRelay(int port);
  ~ForeignSocksRelay();
  bool Listening() const { return listen_ >= 0; }
  int Connections() const { return connections_.load(); }

 private:
  void Relay(int client);
  int listen_ = -1;
  std::atomic<int> connections_{0};
  std::atomic<bool> stop_{false};
  std::thread accept_thread_;
  std::vector<std::thread> relays_;
};

class ConnectWorld {
 public:
  // Starts every peer; `data` is a demo data file (the shipped one when empty).
  bool Start(const std::string& data = "");
  DemoService& service() { return service_; }
  const DemoService& service() const { return service_; }
  const LoopbackSite& http_site() const { return http_; }
  const LoopbackSite& https_site() const { return https_; }

 private:
  SsServer ss_;
  VmessServer vmess_;
  LoopbackSite http_{false};
  LoopbackSite https_{true};
  DemoService service_;
};

// One installation of the client with its own settings; the environment of this process is
// set for the programs it runs (and put back by the destructor).
class ClientInstall {
 public:
  explicit ClientInstall(const ConnectWorld& world, bool with_engine = true);
  const std::string& dir() const { return dir_.Path(); }
  int http_proxy_port() const { return http_proxy_port_; }
  // Runs quorvex-cli with `args`; exit status, output (stdout and stderr) in *output.
  int Cli(const std::string& args, std::string* output = nullptr) const;
  // Starts `quorvex-cli connect ARGS` in the background.
  bool StartConnect(ChildProcess& process, const std::vector<std::string>& args) const;
  // Signs the premium demo account in and saves it.
  bool SignIn() const;

 private:
  TempFolder dir_{"install"};
  int http_proxy_port_ = 0;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// The desktop's proxy settings as `gsettings` prints them (every key of every child schema).
std::string DesktopProxyDump();
// Sets a manual proxy of the user's own (with an ignore list) through `gsettings`.
void SetUsersOwnProxy();
// `gsettings get org.gnome.system.proxy[.CHILD] KEY`, trimmed.
std::string Gsetting(const std::string& schema, const std::string& key);
// Fetches `url` with curl through the HTTP proxy at 127.0.0.1:port; the body, or "" on failure.
std::string FetchThroughProxy(int port, const std::string& url);
// True while something accepts TCP connections on 127.0.0.1:port.
bool PortOpen(int port);
// Waits (bounded) until the port is closed.
bool WaitPortClosed(int port, int limit_ms = 5000);
// Connection requests of `type` in the service's request log.
int ConnectRequestsOfType(const DemoService& service, int type);

}  // namespace quorvex::test
