/*
 * Runs the benchmark's peer processes and reports each as started only once its port is known. One
 * server gets a port picked beforehand, written into its configuration, and is probed by
 * connecting until it accepts. The other server and the tunnel choose their own port and print it,
 * so their Start waits for that line and parses the number out of it. A port is meaningful only
 * after Start has returned true.
 */
#include "bench_peers.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "support/loopback.h"

namespace {
constexpr auto kStartLimit = std::chrono::seconds(10);
constexpr auto kProbePause = std::chrono::milliseconds(10);
}  // namespace

bool SsServerPeer::Start(const std::string& method, const std::string& password, const std::string& workFolder) {
  port_ = FreeTcpPort();
  const std::string config = workFolder + "/ss-server-" + method + ".json";
  {
    // The inner scope closes the file, so the configuration is written out before ss-server reads
    // it.
    std::ofstream file(config);
    file << "{\"server\":\"127.0.0.1\",\"server_port\":" << port_ << ",\"password\":\"" << password
         << "\",\"method\":\"" << method << "\",\"timeout\":120}";
    if (!file) return false;
  }
  // Its output goes to a file rather than a pipe nobody reads during the run, which
  // would stall it once full. `exec` keeps the pid: the one measured is ss-server's.
  const std::string log = workFolder + "/ss-server-" + method + ".log";
  // The two paths reach the shell as $0 and $1 instead of being pasted into the command, so spaces
  // in them need no quoting.
  if (!process_.Start({"sh", "-c", "exec ss-server -c \"$0\" >\"$1\" 2>&1", config, log})) return false;
  auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    // The log is not parsed for readiness: the first accepted connection proves that the server
    // listens, and it is closed again at once.
    int probe = ConnectLoopback(port_);
    if (probe >= 0) {
      close(probe);
      return true;
    }
    std::this_thread::sleep_for(kProbePause);
  }
  return false;
}

void SsServerPeer::Stop() { process_.Stop(SIGTERM); }

bool SsrTestServerPeer::Start(const std::string& binary, const std::string& method, const std::string& passwordFile,
                              const std::string& protocol, const std::string& obfs, const std::string& workFolder) {
  const std::string log = workFolder + "/ssr-test-server-" + method + "-" + protocol + "-" + obfs + ".log";
  if (!process_.Start({binary, "--listen", "127.0.0.1", "--port", "0", "--method", method, "--password-file",
                       passwordFile, "--protocol", protocol, "--obfs", obfs},
                      log))
    return false;
  std::string line = process_.WaitForLine("listening on ", kStartLimit);
  if (line.empty()) return false;
  // 13 is the length of "listening on ", so "listening on 40123" gives 40123. Without digits
  // strtol returns 0, which the range check rejects.
  long port = std::strtol(line.c_str() + 13, nullptr, 10);
  if (port <= 0 || port > 65535) return false;
  port_ = static_cast<uint16_t>(port);
  return true;
}

void SsrTestServerPeer::Stop() { process_.Stop(SIGTERM); }

bool TunnelProcess::Start(const std::string& cli, uint16_t serverPort, const std::string& method,
                          const std::string& passwordFile, const std::string& workFolder, const std::string& protocol,
                          const std::string& obfs) {
  std::vector<std::string> argv = {cli,        "tunnel",   "--server",        "127.0.0.1:" + std::to_string(serverPort),
                                   "--method", method,     "--password-file", passwordFile,
                                   "--protocol", protocol, "--obfs",          obfs};
  if (!process_.Start(argv, workFolder + "/tunnel-" + method + "-" + protocol + "-" + obfs + ".log")) return false;
  std::string line = process_.WaitForLine("socks port ", kStartLimit);
  if (line.empty()) return false;
  char* end = nullptr;
  long port = std::strtol(line.c_str() + 11, &end, 10);
  // 11 is the length of "socks port "; `end` still at that place means that no digits followed.
  if (end == line.c_str() + 11 || port <= 0 || port > 65535) return false;
  socksPort_ = static_cast<uint16_t>(port);
  return true;
}

int TunnelProcess::Stop() { return process_.Stop(SIGINT); }
