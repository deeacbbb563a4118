#pragma once
// The processes a tunnel benchmark runs against: Debian's ss-server and the engine itself,
// as `quorvex-cli tunnel` runs it. Each is started on loopback and stopped by its own pid.

#include <cstdint>
#include <string>

#include "support/child_process.h"

class SsServerPeer {
 public:
  // ss-server for `method` and `password` on a free loopback port; its configuration and
  // log go to `workFolder`. False when it does not start listening.
  bool Start(const std::string& method, const std::string& password, const std::string& workFolder);
  uint16_t Port() const { return port_; }
  pid_t Pid() const { return process_.Pid(); }
  void Stop();

 private:
  ChildProcess process_;
  uint16_t port_ = 0;
};

// Our ShadowsocksR test server (tools/ssr-test-server), for the plug-in combinations that
// ss-server does not speak; the binary lies beside the benchmark.
class SsrTestServerPeer {
 public:
  bool Start(const std::string& binary, const std::string& method, const std::string& passwordFile,
             const std::string& protocol, const std::string& obfs, const std::string& workFolder);
  uint16_t Port() const { return port_; }
  pid_t Pid() const { return process_.Pid(); }
  void Stop();

 private:
  ChildProcess process_;
  uint16_t port_ = 0;
};

class TunnelProcess {
 public:
  // quorvex-cli tunnel against 127.0.0.1:serverPort; the engine picks the SOCKS port.
  bool Start(const std::string& cli, uint16_t serverPort, const std::string& method, const std::string& passwordFile,
             const std::string& workFolder, const std::string& protocol = "origin", const std::string& obfs = "plain");
  uint16_t SocksPort() const { return socksPort_; }
  pid_t Pid() const { return process_.Pid(); }
  // Interrupts it as a user would and returns its exit status (-1 when it had to be killed).
  int Stop();
  // Everything it printed.
  const std::string& Output() const { return process_.Output(); }

 private:
  ChildProcess process_;
  uint16_t socksPort_ = 0;
};
