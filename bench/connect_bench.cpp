// Connect benchmark helper, driven by bench/connect_bench.sh against an installed client, a
// signed-in account and the loopback servers that script starts.
//
//   connect_bench serve --port-file=PATH
//     The bench web server (GET /bytes/N) until SIGINT or SIGTERM; its port goes to PATH.
//   connect_bench first-byte --cli=PATH --server=ID --http-port=N --web-port=N [--rounds=N] [--core-port=N]
//     Per round: starts `quorvex-cli connect ID`, and from that moment asks the HTTP proxy
//     for 1 KiB of the web server every few milliseconds until one answer arrives intact.
//     Prints the time to that answer, to the "connected" line, when the HTTP proxy's port
//     (and the VMess core's SOCKS port, --core-port) first accepted, and the disconnect time
//     (Ctrl-C to the exit); then the medians.
//   connect_bench download --cli=PATH --server=ID --web-port=N [--mib=N] [--rounds=N] [--server-pid=N]
//     Connects once, then per round one GET of N MiB directly, through the engine's SOCKS
//     port and through the HTTP proxy (privoxy), every byte checked; MB/s, ratios, and CPU
//     seconds per GiB of the client process (the engine runs in it), privoxy and the server.
//
// Results also go out as "summary: FIGURE|VALUE|TARGET" lines for the script's table. Exit status 1 when a
// round fails or a transfer is not intact.

#include <signal.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_http_client.h"
#include "bench_web_server.h"
#include "process_stats.h"
#include "support/child_process.h"
#include "support/loopback.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
constexpr uint64_t kProbeBytes = 1024;
constexpr int kProbeTimeoutMs = 2000;
constexpr auto kProbePause = std::chrono::milliseconds(5);
// A connect on loopback takes about a second; this bound only matters when it hangs.
constexpr auto kConnectLimit = std::chrono::seconds(20);
constexpr auto kStopLimit = std::chrono::seconds(15);
constexpr auto kPortFreeLimit = std::chrono::seconds(60);
constexpr auto kPortFreePause = std::chrono::milliseconds(200);
constexpr auto kPrivoxyLookupLimit = std::chrono::seconds(2);
constexpr int kTransferTimeoutMs = 30000;
constexpr double kFirstByteTargetSeconds = 1.5;
constexpr double kHttpShareTarget = 0.80;

std::atomic<bool> g_stop{false};

void OnStopSignal(int) { g_stop = true; }

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;  // no SA_RESTART: a blocked wait returns and the loop sees the flag
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

std::map<std::string, std::string> ParseOptions(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    auto equals = arg.find('=');
    if (arg.rfind("--", 0) != 0 || equals == std::string::npos) {
      std::fprintf(stderr, "connect_bench: unexpected argument \"%s\"\n", arg.c_str());
      std::exit(2);
    }
    options[arg.substr(2, equals - 2)] = arg.substr(equals + 1);
  }
  return options;
}

std::string Required(const std::map<std::string, std::string>& options, const std::string& key) {
  auto found = options.find(key);
  if (found == options.end() || found->second.empty()) {
    std::fprintf(stderr, "connect_bench: --%s= is needed\n", key.c_str());
    std::exit(2);
  }
  return found->second;
}

long Number(const std::map<std::string, std::string>& options, const std::string& key, long fallback, long low,
            long high) {
  auto found = options.find(key);
  if (found == options.end()) return fallback;
  char* end = nullptr;
  long value = std::strtol(found->second.c_str(), &end, 10);
  if (found->second.empty() || *end != '\0' || value < low || value > high) {
    std::fprintf(stderr, "connect_bench: --%s= wants a number from %ld to %ld\n", key.c_str(), low, high);
    std::exit(2);
  }
  return value;
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string Origin(uint16_t webPort) { return "http://127.0.0.1:" + std::to_string(webPort); }

bool PortAccepts(uint16_t port) {
  int fd = ConnectLoopback(port);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// One short request through the HTTP proxy; true when its answer came back intact.
bool ProbeThroughProxy(uint16_t httpPort, uint16_t webPort) {
  int fd = ConnectLoopback(httpPort);
  if (fd < 0) return false;
  FetchResult result = FetchBytes(fd, kProbeBytes, true, kProbeTimeoutMs, Origin(webPort));
  close(fd);
  return result.intact;
}

// "connected ss server 101, HTTP proxy 127.0.0.1:PORT, SOCKS port N, ..." -> N.
uint16_t SocksPortOf(const std::string& line) {
  static const char kKey[] = "SOCKS port ";
  auto at = line.find(kKey);
  return at == std::string::npos ? 0 : static_cast<uint16_t>(std::atoi(line.c_str() + at + sizeof(kKey) - 1));
}

// The privoxy that the client started: its child named "privoxy". 0 when there is none.
pid_t PrivoxyChildOf(pid_t parent) {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  pid_t found = 0;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    std::ifstream file(std::string("/proc/") + entry->d_name + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    // After the name: the state, then the parent's pid.
    long ppid = std::strtol(stat.c_str() + close + 4, nullptr, 10);
    if (ppid == parent && stat.substr(open + 1, close - open - 1) == "privoxy") {
      found = static_cast<pid_t>(pid);
      break;
    }
  }
  closedir(proc);
  return found;
}

int Serve(const std::map<std::string, std::string>& options) {
  const std::string portFile = Required(options, "port-file");
  BenchWebServer server;
  if (!server.Start()) {
    std::fprintf(stderr, "connect_bench serve: cannot listen\n");
    return 1;
  }
  std::ofstream(portFile) << server.Port() << "\n";
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.Stop();
  return 0;
}

struct ConnectRound {
  double proxyListensSeconds = NAN;  // the HTTP proxy's port first accepts
  double coreListensSeconds = NAN;   // the VMess core's SOCKS port first accepts (when watched)
  double connectedSeconds = NAN;
  double firstByteSeconds = NAN;
  double disconnectSeconds = NAN;
  std::string error;
};

ConnectRound OneConnect(const std::string& cli, const std::string& server, uint16_t httpPort, uint16_t webPort,
                        uint16_t corePort) {
  ConnectRound round;
  // The core's port is fixed, so another client or test on this machine may hold it for a
  // while; the round waits for it rather than timing a connect that must fail.
  for (uint16_t port : {httpPort, corePort}) {
    auto deadline = Clock::now() + kPortFreeLimit;
    while (port && PortAccepts(port) && Clock::now() < deadline && !g_stop) std::this_thread::sleep_for(kPortFreePause);
    if (port && PortAccepts(port)) {
      round.error = "port " + std::to_string(port) + " already answers before the connect";
      return round;
    }
  }
  ChildProcess connect;
  std::atomic<bool> done{false};
  std::atomic<int64_t> firstByteNs{-1}, proxyListensNs{-1}, coreListensNs{-1};
  const Clock::time_point start = Clock::now();
  if (!connect.Start({cli, "connect", server})) {
    round.error = "cannot start " + cli;
    return round;
  }
  // Polls beside the wait for the line, as a browser would try the proxy while the client
  // is still coming up.
  std::thread poller([&] {
    auto elapsedNs = [&] { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count(); };
    while (!done && !g_stop && Clock::now() - start < kConnectLimit) {
      // Where the time before the first byte goes: when each listener comes up.
      if (corePort && coreListensNs < 0 && PortAccepts(corePort)) coreListensNs = elapsedNs();
      if (proxyListensNs < 0 && PortAccepts(httpPort)) proxyListensNs = elapsedNs();
      if (proxyListensNs >= 0 && ProbeThroughProxy(httpPort, webPort)) {
        firstByteNs = elapsedNs();
        return;
      }
      std::this_thread::sleep_for(kProbePause);
    }
  });
  std::string line = connect.WaitForLine("connected", kConnectLimit);
  if (!line.empty()) round.connectedSeconds = Seconds(Clock::now() - start);
  // Without the line the client has failed or hangs: no answer is worth waiting for.
  if (line.empty()) done = true;
  poller.join();
  if (firstByteNs >= 0) round.firstByteSeconds = static_cast<double>(firstByteNs) / 1e9;
  if (proxyListensNs >= 0) round.proxyListensSeconds = static_cast<double>(proxyListensNs) / 1e9;
  if (coreListensNs >= 0) round.coreListensSeconds = static_cast<double>(coreListensNs) / 1e9;
  const Clock::time_point stopping = Clock::now();
  int status = connect.Stop(SIGINT, std::chrono::duration_cast<std::chrono::milliseconds>(kStopLimit));
  round.disconnectSeconds = Seconds(Clock::now() - stopping);
  if (line.empty()) {
    round.error = "no \"connected\" line; it printed: " + connect.Output();
  } else if (std::isnan(round.firstByteSeconds)) {
    round.error = "no answer through the HTTP proxy";
  } else if (status != 0) {
    round.error = "the disconnect ended with status " + std::to_string(status);
  }
  return round;
}

int FirstByte(const std::map<std::string, std::string>& options) {
  const std::string cli = Required(options, "cli");
  const std::string server = Required(options, "server");
  const auto httpPort = static_cast<uint16_t>(Number(options, "http-port", 0, 1, 65535));
  const auto webPort = static_cast<uint16_t>(Number(options, "web-port", 0, 1, 65535));
  const auto corePort = static_cast<uint16_t>(Number(options, "core-port", 0, 0, 65535));
  const long rounds = Number(options, "rounds", 3, 1, 100);
  std::vector<double> coreListens, proxyListens, connected, firstByte, disconnect;
  int failures = 0;
  for (long i = 1; i <= rounds && !g_stop; ++i) {
    ConnectRound round = OneConnect(cli, server, httpPort, webPort, corePort);
    char core[64] = "";
    if (corePort) std::snprintf(core, sizeof(core), " core's SOCKS port accepts %.3f s,", round.coreListensSeconds);
    std::printf(
        "  server %s round %ld:%s HTTP proxy accepts %.3f s, first byte through it %.3f s, \"connected\" "
        "line %.3f s, disconnect %.3f s%s%s\n",
        server.c_str(), i, core, round.proxyListensSeconds, round.firstByteSeconds, round.connectedSeconds,
        round.disconnectSeconds, round.error.empty() ? "" : "  FAILED: ", round.error.c_str());
    std::fflush(stdout);
    if (!round.error.empty()) {
      ++failures;
      continue;
    }
    coreListens.push_back(round.coreListensSeconds);
    proxyListens.push_back(round.proxyListensSeconds);
    connected.push_back(round.connectedSeconds);
    firstByte.push_back(round.firstByteSeconds);
    disconnect.push_back(round.disconnectSeconds);
  }
  const double median = Median(firstByte);
  const std::string name = "connect " + server + ", median of " + std::to_string(firstByte.size());
  if (corePort) std::printf("summary: %s: core's SOCKS port accepts|%.3f s|\n", name.c_str(), Median(coreListens));
  std::printf("summary: %s: HTTP proxy accepts|%.3f s|\n", name.c_str(), Median(proxyListens));
  std::printf("summary: %s: \"connected\" line|%.3f s|\n", name.c_str(), Median(connected));
  std::printf("summary: %s: first byte through the HTTP proxy|%.3f s|<= %.1f s %s\n", name.c_str(), median,
              kFirstByteTargetSeconds, median <= kFirstByteTargetSeconds ? "met" : "MISSED");
  std::printf("summary: %s: disconnect (Ctrl-C to exit)|%.3f s|\n", name.c_str(), Median(disconnect));
  return failures ? 1 : 0;
}

struct Transfer {
  double megabytesPerSecond = NAN;
  double clientCpuPerGiB = NAN;   // the quorvex-cli process, which runs the engine
  double privoxyCpuPerGiB = NAN;  // only through the HTTP proxy
  double serverCpuPerGiB = NAN;   // the tunnel's server (ss-server), when its pid is given
};

// One GET of `bytes`, directly (socksPort 0, httpPort 0), through SOCKS or through the HTTP proxy.
std::optional<Transfer> Download(uint64_t bytes, uint16_t webPort, uint16_t socksPort, uint16_t httpPort, pid_t client,
                                 pid_t privoxy, pid_t server) {
  int fd = httpPort ? ConnectLoopback(httpPort) : OpenWebConnection(socksPort, webPort);
  if (fd < 0) {
    std::printf("  cannot connect\n");
    return std::nullopt;
  }
  ProcessSample clientBefore = SampleProcess(client), privoxyBefore = SampleProcess(privoxy),
                serverBefore = SampleProcess(server);
  const Clock::time_point start = Clock::now();
  FetchResult result = FetchBytes(fd, bytes, true, kTransferTimeoutMs, httpPort ? Origin(webPort) : "");
  const double seconds = Seconds(Clock::now() - start);
  ProcessSample clientAfter = SampleProcess(client), privoxyAfter = SampleProcess(privoxy),
                serverAfter = SampleProcess(server);
  close(fd);
  if (!result.intact) {
    std::printf("  transfer not intact after %llu bytes: %s\n", static_cast<unsigned long long>(result.bodyBytes),
                result.error.c_str());
    return std::nullopt;
  }
  const double gib = static_cast<double>(bytes) / kGiB;
  auto perGiB = [&](const ProcessSample& before, const ProcessSample& after) {
    return before.valid && after.valid ? (after.cpuSeconds - before.cpuSeconds) / gib : NAN;
  };
  Transfer transfer;
  transfer.megabytesPerSecond = static_cast<double>(bytes) / seconds / 1e6;
  transfer.clientCpuPerGiB = perGiB(clientBefore, clientAfter);
  transfer.privoxyCpuPerGiB = perGiB(privoxyBefore, privoxyAfter);
  transfer.serverCpuPerGiB = perGiB(serverBefore, serverAfter);
  return transfer;
}

int Downloads(const std::map<std::string, std::string>& options) {
  const std::string cli = Required(options, "cli");
  const std::string server = Required(options, "server");
  const auto webPort = static_cast<uint16_t>(Number(options, "web-port", 0, 1, 65535));
  const auto serverPid = static_cast<pid_t>(Number(options, "server-pid", 0, 0, 1L << 30));
  const uint64_t bytes = static_cast<uint64_t>(Number(options, "mib", 512, 1, 65536)) << 20;
  const long rounds = Number(options, "rounds", 3, 1, 100);

  ChildProcess connect;
  if (!connect.Start({cli, "connect", server})) {
    std::printf("cannot start %s\n", cli.c_str());
    return 1;
  }
  std::string line = connect.WaitForLine("connected", kConnectLimit);
  const uint16_t socksPort = SocksPortOf(line);
  auto httpAt = line.find("HTTP proxy 127.0.0.1:");
  const auto httpPort = static_cast<uint16_t>(httpAt == std::string::npos ? 0 : std::atoi(line.c_str() + httpAt + 21));
  pid_t privoxy = 0;
  for (auto deadline = Clock::now() + kPrivoxyLookupLimit; !privoxy && Clock::now() < deadline;)
    if (!(privoxy = PrivoxyChildOf(connect.Pid()))) std::this_thread::sleep_for(kProbePause);
  if (line.empty() || !socksPort || !httpPort || !privoxy) {
    std::printf("the connect did not come up with a SOCKS port, an HTTP proxy and privoxy; it printed:\n%s\n",
                connect.Output().c_str());
    connect.Stop(SIGINT, std::chrono::duration_cast<std::chrono::milliseconds>(kStopLimit));
    return 1;
  }
  std::printf("  %s\n  client pid %d, privoxy pid %d, SOCKS port %u, HTTP proxy port %u\n", line.c_str(), connect.Pid(),
              privoxy, socksPort, httpPort);

  const char* kPaths[] = {"direct", "SOCKS", "HTTP proxy"};
  std::vector<Transfer> results[3];
  bool failed = false;
  for (long i = 1; i <= rounds && !failed && !g_stop; ++i) {
    for (int path = 0; path < 3 && !failed && !g_stop; ++path) {
      std::optional<Transfer> transfer = Download(bytes, webPort, path == 1 ? socksPort : 0, path == 2 ? httpPort : 0,
                                                  connect.Pid(), path == 2 ? privoxy : 0, path == 0 ? 0 : serverPid);
      if (!transfer) {
        std::printf("  round %ld, %s: FAILED\n", i, kPaths[path]);
        failed = true;
        break;
      }
      std::printf("  round %ld, %-10s %8.1f MB/s  client %.2f s/GiB  privoxy %.2f s/GiB  server %.2f s/GiB\n", i,
                  kPaths[path], transfer->megabytesPerSecond, transfer->clientCpuPerGiB, transfer->privoxyCpuPerGiB,
                  transfer->serverCpuPerGiB);
      std::fflush(stdout);
      results[path].push_back(*transfer);
      connect.WaitForLine("\x01", std::chrono::milliseconds(1));  // drains the rate lines it prints
    }
  }
  int status = connect.Stop(SIGINT, std::chrono::duration_cast<std::chrono::milliseconds>(kStopLimit));
  if (status != 0) std::printf("  the disconnect ended with status %d\n", status);
  if (failed || g_stop) return 1;

  auto median = [&](int path, double Transfer::*field) {
    std::vector<double> values;
    for (const Transfer& transfer : results[path]) values.push_back(transfer.*field);
    return Median(values);
  };
  const double direct = median(0, &Transfer::megabytesPerSecond);
  const double socks = median(1, &Transfer::megabytesPerSecond);
  const double http = median(2, &Transfer::megabytesPerSecond);
  const std::string name =
      "download " + std::to_string(bytes >> 20) + " MiB, server " + server + ", median of " + std::to_string(rounds);
  std::printf("summary: %s: direct|%.1f MB/s|\n", name.c_str(), direct);
  std::printf("summary: %s: through the SOCKS port|%.1f MB/s|\n", name.c_str(), socks);
  std::printf("summary: %s: through the HTTP proxy|%.1f MB/s|\n", name.c_str(), http);
  // The ratio of each round's two transfers, which ran back to back, moves less with the
  // machine's load than the ratio of two medians.
  std::vector<double> shares;
  for (size_t i = 0; i < results[1].size() && i < results[2].size(); ++i)
    shares.push_back(results[2][i].megabytesPerSecond / results[1][i].megabytesPerSecond);
  const double share = Median(shares);
  std::printf("summary: HTTP proxy / SOCKS (median of the rounds' ratios)|%.0f %%|>= %.0f %% %s\n", 100 * share,
              100 * kHttpShareTarget, share >= kHttpShareTarget ? "met" : "MISSED");
  std::printf("summary: SOCKS / direct|%.0f %%|\n", 100 * socks / direct);
  std::printf("summary: CPU through SOCKS: client (engine)|%.2f s/GiB|\n", median(1, &Transfer::clientCpuPerGiB));
  std::printf("summary: CPU through SOCKS: ss-server|%.2f s/GiB|\n", median(1, &Transfer::serverCpuPerGiB));
  std::printf("summary: CPU through the HTTP proxy: client (engine)|%.2f s/GiB|\n",
              median(2, &Transfer::clientCpuPerGiB));
  std::printf("summary: CPU through the HTTP proxy: privoxy|%.2f s/GiB|\n", median(2, &Transfer::privoxyCpuPerGiB));
  std::printf("summary: CPU through the HTTP proxy: ss-server|%.2f s/GiB|\n", median(2, &Transfer::serverCpuPerGiB));
  return status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command != "serve" && command != "first-byte" && command != "download") {
    std::fprintf(stderr, "usage: connect_bench serve|first-byte|download --OPTION=VALUE...\n");
    return 2;
  }
  CatchStopSignals();
  signal(SIGPIPE, SIG_IGN);
  auto options = ParseOptions(argc, argv);
  if (command == "serve") return Serve(options);
  if (command == "first-byte") return FirstByte(options);
  return Downloads(options);
}
