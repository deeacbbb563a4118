#pragma once
// Fixtures of the VMess core tests: a program folder holding a copy of the launcher, a v2ray
// VMess server and a small web site on loopback, and process inspection through /proc.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service/vmess_link.h"
#include "support/child_process.h"
#include "test_support.h"

namespace quorvex::test {

inline constexpr char kServerUserId[] = "27848739-7e62-4138-9fd3-098a63964b6b";

// A program folder as installed: "quorproxy/quorlink" is a copy of the built launcher (the
// core is recognised by its resolved executable path, so a symbolic link would not do).
// Path() is canonical, as the executable directory of a running client is.
class ProgramFolder {
 public:
  explicit ProgramFolder(bool with_launcher = true);
  // A core that a failed test left running from here is killed, so that it does not hold the
  // port for the next test.
  ~ProgramFolder();
  const std::string& Path() const { return path_; }
  std::string Launcher() const { return path_ + "quorproxy/quorlink"; }
  std::string Config() const { return path_ + "quorproxy/config.json"; }
  std::string PidFile() const { return path_ + "quorproxy/core.pid"; }

 private:
  TempFolder folder_{"program"};
  std::string path_;
};

// Debian's v2ray as a VMess server (user kServerUserId, alterId 0) on a free loopback port,
// with a freedom outbound; for "ws" it serves the WebSocket path `ws_path`.
class VmessServer {
 public:
  ~VmessServer();
  bool Start(const std::string& network, const std::string& ws_path = "");
  int Port() const { return port_; }
  // A profile of this server, as a share link would give it.
  CVmessProfile Profile(const std::string& network) const;
  // The server's access log: one line per destination it was asked to reach.
  std::string AccessLog() const;

 private:
  TempFolder folder_{"vmess-server"};
  ChildProcess process_;
  int port_ = 0;
};

// A web site on a free loopback port answering GET /page with Body().
class WebSite {
 public:
  WebSite();
  ~WebSite();
  int Port() const { return port_; }
  std::string Body() const { return "quorvex core test page\n"; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

// Polls `condition` until it holds or `limit` passes.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);
// True while a listener holds the loopback port.
bool PortInUse(int port);
bool AcceptsConnections(int port);
// Alive and not a zombie.
bool ProcessRunning(pid_t pid);
// Children of `parent` (zombies included) whose command name is `name`.
std::vector<pid_t> ChildrenNamed(pid_t parent, const std::string& name);

}  // namespace quorvex::test
