// Tunnel benchmark: what the engine costs, measured from outside its process.
//
// Per method, against Debian's ss-server and `quorvex-cli tunnel` (the engine as the
// client loads it) on loopback, with a web server of this program behind ss-server:
//   - idle connections: resident memory of the engine process per open idle connection
//     (each did one 1 KiB request and stays open), apart from its thread stack;
//   - short requests, two workloads: sequential SOCKS 5 connect + 1 KiB GET + close, the
//     client closing once it has the body (`requests`), and HTTP/1.0 requests read until the
//     server closes, back to back (`close-wait`); the rate, the latency added to the same
//     requests made directly, and the engine's CPU per request;
//   - download: one large GET through the tunnel beside the same GET made directly, with
//     the engine's and ss-server's CPU seconds per GiB relayed (from /proc), and
//     `openssl speed -evp` for the cipher on this machine.
// Every body byte is checked; a corrupted or failed transfer makes the exit status 1.
// Targets are printed beside the figures; a missed target does not change the exit status.
//
// usage: tunnel_bench [--cli=PATH] [--download-mib=N] [--requests=N] [--idle=N] [--rounds=N] [METHOD...]
// --rounds repeats the downloads and keeps the median round by engine CPU.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_http_client.h"
#include "bench_peers.h"
#include "bench_web_server.h"
#include "process_stats.h"
#include "support/child_process.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kGiB = 1024.0 * kMiB;
constexpr int kTransferTimeoutMs = 30000;
constexpr int kWarmUpRequests = 20;
constexpr uint64_t kShortBodyBytes = 1024;
constexpr uint64_t kWarmUpBodyBytes = 64 * 1024;
// What the engine reserves for each connection thread's stack, and so what the idle
// target leaves out.
constexpr size_t kConnectionStackBytes = 204800;
constexpr auto kSettleLimit = std::chrono::seconds(15);
constexpr auto kSettlePause = std::chrono::milliseconds(50);
constexpr int kQuietSamples = 10;  // 500 ms, over twice the relays' 200 ms polling interval
constexpr double kBusyLoadAverage = 0.5;

// Short connections, for both workloads.
constexpr double kMinRequestsPerSecond = 5000;
constexpr double kMaxAddedP99Ms = 0.5;
constexpr double kMaxEngineMicrosPerRequest = 150;
constexpr double kMaxIdleKiBBeyondStack = 64;

struct CpuTarget {
  const char* method;
  double secondsPerGiB;
};
constexpr CpuTarget kCpuTargets[] = {
    {"chacha20-ietf", 0.6}, {"aes-128-ctr", 0.7}, {"aes-256-cfb", 1.0}, {"rc4-md5", 2.0}};

struct Options {
  std::string cli;
  uint64_t downloadBytes = 1024ull * 1024 * 1024;
  int requests = 2000;
  int idle = 500;
  int rounds = 1;
  uint64_t pluginBytes = 256ull * 1024 * 1024;
  std::string pluginMethod = "aes-256-cfb";
  std::vector<std::string> methods;
};

struct Download {
  bool intact = false;
  std::string error;
  double seconds = 0;
  double engineCpu = 0;     // CPU seconds of the engine process during the transfer
  double engineSystem = 0;  // of which in the kernel
  double serverCpu = 0;     // of ss-server
  double MegabytesPerSecond(uint64_t bytes) const { return static_cast<double>(bytes) / seconds / 1e6; }
};

struct Requests {
  int failures = 0;
  std::string firstError;
  double engineCpu = 0;
  std::vector<double> latenciesMs;  // sorted
  // Sequential requests, so the rate is one over the mean latency.
  double PerSecond() const {
    double total = 0;
    for (double ms : latenciesMs) total += ms;
    return total > 0 ? static_cast<double>(latenciesMs.size()) / (total / 1e3) : NAN;
  }
  double Percentile(double fraction) const {
    if (latenciesMs.empty()) return NAN;
    size_t rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(latenciesMs.size())));
    return latenciesMs[std::min(latenciesMs.size(), std::max<size_t>(rank, 1)) - 1];
  }
};

// One short-request workload: the same requests through the tunnel and directly.
struct ShortRequests {
  Requests direct, tunnel;
  bool Failed() const {
    return direct.failures || tunnel.failures || direct.latenciesMs.empty() || tunnel.latenciesMs.empty();
  }
  // What the tunnel adds at a percentile: tunnel percentile less direct percentile.
  double AddedMs(double fraction) const { return tunnel.Percentile(fraction) - direct.Percentile(fraction); }
  double EngineMicrosPerRequest() const {
    return tunnel.engineCpu / static_cast<double>(tunnel.latenciesMs.size()) * 1e6;
  }
  bool RateMet() const { return tunnel.PerSecond() >= kMinRequestsPerSecond; }
  bool AddedP99Met() const { return AddedMs(0.99) <= kMaxAddedP99Ms; }
  bool EngineCpuMet() const { return EngineMicrosPerRequest() <= kMaxEngineMicrosPerRequest; }
};

struct Idle {
  int opened = 0;
  std::string error;
  double residentKiBPerConnection = 0;
  double stackKiBPerConnection = 0;  // of the resident memory, what lies in thread stacks
  double virtualKiBPerConnection = 0;
  long threadsAdded = 0;
  double KiBBeyondStack() const { return residentKiBPerConnection - stackKiBPerConnection; }
};

struct MethodResult {
  std::string method;
  std::string error;  // the tunnel could not be set up
  double opensslMBps = NAN;
  Download direct, tunnel;
  ShortRequests requests, closeWait;
  Idle idle;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double CpuOf(pid_t pid) { return pid > 0 ? SampleProcess(pid).cpuSeconds : 0; }
double SystemCpuOf(pid_t pid) { return pid > 0 ? SampleProcess(pid).systemSeconds : 0; }

// One large GET, timed, with the CPU each process spent meanwhile.
Download RunDownload(uint16_t socksPort, uint16_t webPort, uint64_t bytes, pid_t engine, pid_t server) {
  Download result;
  int fd = OpenWebConnection(socksPort, webPort);
  if (fd < 0) {
    result.error = "connection refused";
    return result;
  }
  const double engineBefore = CpuOf(engine), engineSystemBefore = SystemCpuOf(engine), serverBefore = CpuOf(server);
  const auto start = std::chrono::steady_clock::now();
  FetchResult fetch = FetchBytes(fd, bytes, true, kTransferTimeoutMs);
  result.seconds = SecondsSince(start);
  result.engineCpu = CpuOf(engine) - engineBefore;
  result.engineSystem = SystemCpuOf(engine) - engineSystemBefore;
  result.serverCpu = CpuOf(server) - serverBefore;
  close(fd);
  result.intact = fetch.intact;
  result.error = fetch.error;
  return result;
}

// The direct and the tunnelled download, `rounds` times; keeps the round whose engine CPU
// is the median, or the first that failed.
void RunDownloads(const Options& options, uint16_t socksPort, uint16_t webPort, pid_t engine, pid_t server,
                  MethodResult* r) {
  std::vector<std::pair<Download, Download>> rounds;
  for (int i = 0; i < options.rounds; ++i) {
    Download direct = RunDownload(0, webPort, options.downloadBytes, 0, 0);
    Download tunnel = RunDownload(socksPort, webPort, options.downloadBytes, engine, server);
    rounds.emplace_back(direct, tunnel);
    if (!direct.intact || !tunnel.intact) break;
  }
  if (rounds.back().first.intact && rounds.back().second.intact) {
    std::sort(rounds.begin(), rounds.end(),
              [](const auto& a, const auto& b) { return a.second.engineCpu < b.second.engineCpu; });
    std::swap(rounds.back(), rounds[rounds.size() / 2]);
  }
  r->direct = rounds.back().first;
  r->tunnel = rounds.back().second;
}

// How a short request's answer ends.
enum class AnswerEnd {
  kBody,         // HTTP/1.1 with "Connection: close"; the client closes once it has the body
  kServerClose,  // HTTP/1.0 without keep-alive; the client reads until the server closes
};

// One short request on its own connection: connect (through SOCKS, or directly), GET 1 KiB,
// close; timed from before the connect to the end of the answer.
void OneRequest(uint16_t viaSocks, uint16_t webPort, AnswerEnd end, bool timed, Requests* result) {
  const auto start = std::chrono::steady_clock::now();
  int fd = OpenWebConnection(viaSocks, webPort);
  FetchResult fetch;
  double latencyMs = 0;
  if (fd < 0) {
    fetch.error = "connection refused";
  } else if (end == AnswerEnd::kServerClose) {
    fetch = FetchBytesToClose(fd, kShortBodyBytes, kTransferTimeoutMs);
    latencyMs = SecondsSince(start) * 1e3;  // at the server's close, seen through the tunnel
    close(fd);
  } else {
    fetch = FetchBytes(fd, kShortBodyBytes, true, kTransferTimeoutMs);
    close(fd);
    latencyMs = SecondsSince(start) * 1e3;
  }
  if (!fetch.intact) {
    ++result->failures;
    if (result->firstError.empty()) result->firstError = fetch.error;
  } else if (timed) {
    result->latenciesMs.push_back(latencyMs);
  }
}

void SortLatencies(ShortRequests* r) {
  std::sort(r->direct.latenciesMs.begin(), r->direct.latenciesMs.end());
  std::sort(r->tunnel.latenciesMs.begin(), r->tunnel.latenciesMs.end());
}

// Sequential short requests, the client closing as soon as it has the body. Direct and
// tunnelled requests alternate, so that whatever else the machine does at the time affects
// both alike.
void RunRequests(uint16_t socksPort, uint16_t webPort, int count, pid_t engine, ShortRequests* r) {
  for (int i = 0; i < kWarmUpRequests; ++i) {
    OneRequest(0, webPort, AnswerEnd::kBody, false, &r->direct);
    OneRequest(socksPort, webPort, AnswerEnd::kBody, false, &r->tunnel);
  }
  // The engine does nothing for the direct requests, so all its CPU meanwhile is theirs.
  const double engineBefore = CpuOf(engine);
  for (int i = 0; i < count; ++i) {
    OneRequest(0, webPort, AnswerEnd::kBody, true, &r->direct);
    OneRequest(socksPort, webPort, AnswerEnd::kBody, true, &r->tunnel);
  }
  r->tunnel.engineCpu = CpuOf(engine) - engineBefore;
  SortLatencies(r);
}

// Waits until the engine runs `threads` threads again (its connection threads ended).
bool SettleThreads(pid_t engine, long threads) {
  auto deadline = std::chrono::steady_clock::now() + kSettleLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (SampleProcess(engine).threads <= threads) return true;
    std::this_thread::sleep_for(kSettlePause);
  }
  return false;
}

// Waits until the engine's thread count has stayed the same for longer than a relay's
// polling interval: the connection threads of earlier connections have ended.
void WaitForQuietEngine(pid_t engine) {
  auto deadline = std::chrono::steady_clock::now() + kSettleLimit;
  long last = -1;
  int unchanged = 0;
  while (unchanged < kQuietSamples && std::chrono::steady_clock::now() < deadline) {
    long threads = SampleProcess(engine).threads;
    unchanged = threads == last ? unchanged + 1 : 0;
    last = threads;
    std::this_thread::sleep_for(kSettlePause);
  }
}

// Sequential requests read until the server closes, as a small HTTP/1.0 client or load
// tool makes them against a web server that closes after each answer: each one includes the
// engine noticing the server's close and closing the client's socket, and the next one
// starts at once, while the engine may still be tearing the last one down. All tunnelled
// requests run back to back, then all direct ones. A failed request ends its run: one that
// waited out its time-out would otherwise be followed by thousands more.
void RunCloseWait(uint16_t socksPort, uint16_t webPort, int count, pid_t engine, ShortRequests* r) {
  auto run = [&](uint16_t viaSocks, int n, bool timed, Requests* result) {
    for (int i = 0; i < n && result->failures == 0; ++i)
      OneRequest(viaSocks, webPort, AnswerEnd::kServerClose, timed, result);
  };
  run(socksPort, kWarmUpRequests, false, &r->tunnel);
  run(0, kWarmUpRequests, false, &r->direct);
  // Earlier connections' teardown is not these requests' work.
  WaitForQuietEngine(engine);
  const double engineBefore = CpuOf(engine);
  run(socksPort, count, true, &r->tunnel);
  run(0, count, true, &r->direct);
  // Read after the direct run: the engine does nothing for it, but meanwhile it may finish
  // tearing down the last tunnelled connections, which is their work.
  r->tunnel.engineCpu = CpuOf(engine) - engineBefore;
  SortLatencies(r);
}

Idle RunIdle(uint16_t socksPort, uint16_t webPort, int count, pid_t engine) {
  Idle result;
  WaitForQuietEngine(engine);
  const ProcessSample before = SampleProcess(engine);
  const long stackBefore = ResidentKiBInMappings(engine, kConnectionStackBytes);
  std::vector<int> open;
  for (int i = 0; i < count; ++i) {
    int fd = OpenWebConnection(socksPort, webPort);
    if (fd < 0) {
      result.error = "connection " + std::to_string(i + 1) + " refused";
      break;
    }
    open.push_back(fd);
    FetchResult fetch = FetchBytes(fd, kShortBodyBytes, false, kTransferTimeoutMs);
    if (!fetch.intact) {
      result.error = "connection " + std::to_string(i + 1) + ": " + fetch.error;
      break;
    }
  }
  result.opened = static_cast<int>(open.size());
  const ProcessSample after = SampleProcess(engine);
  const long stackAfter = ResidentKiBInMappings(engine, kConnectionStackBytes);
  if (result.error.empty() && before.valid && after.valid && result.opened > 0) {
    const double n = result.opened;
    result.residentKiBPerConnection = static_cast<double>(after.residentKiB - before.residentKiB) / n;
    result.stackKiBPerConnection = static_cast<double>(stackAfter - stackBefore) / n;
    result.virtualKiBPerConnection = static_cast<double>(after.virtualKiB - before.virtualKiB) / n;
    result.threadsAdded = after.threads - before.threads;
  }
  for (int fd : open) close(fd);
  if (!SettleThreads(engine, before.threads) && result.error.empty())
    result.error = "connection threads still running after their clients closed";
  return result;
}

// `openssl speed -evp` for the cipher a method uses, in MB/s at 16 KiB per call; NaN when
// openssl has no such cipher. openssl times its loop in user CPU time, so this is MB per
// CPU second: 1073.7 / it is openssl's CPU seconds per GiB, comparable with the engine's.
double OpensslMegabytesPerSecond(const std::string& method) {
  std::string cipher = method;
  if (method.rfind("chacha20", 0) == 0)
    cipher = "chacha20";
  else if (method.rfind("rc4", 0) == 0)
    cipher = "rc4";
  else if (method == "salsa20" || method == "none" || method == "table")
    return NAN;
  // Older ciphers live in OpenSSL 3's legacy provider.
  for (bool legacy : {false, true}) {
    std::vector<std::string> argv = {"openssl", "speed", "-mr", "-seconds", "1", "-bytes", "16384"};
    if (legacy) argv.insert(argv.end(), {"-provider", "legacy", "-provider", "default"});
    argv.insert(argv.end(), {"-evp", cipher});
    ChildProcess openssl;
    if (!openssl.Start(argv, "/dev/null")) return NAN;
    std::string line = openssl.WaitForLine("+F:", std::chrono::seconds(30));
    openssl.Stop(SIGTERM);
    auto colon = line.rfind(':');
    if (!line.empty() && colon != std::string::npos) return std::strtod(line.c_str() + colon + 1, nullptr) / 1e6;
  }
  return NAN;
}

std::optional<double> CpuTargetFor(const std::string& method) {
  for (const CpuTarget& target : kCpuTargets)
    if (method == target.method) return target.secondsPerGiB;
  return std::nullopt;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

void PrintDownload(const MethodResult& r, uint64_t bytes) {
  const double gib = static_cast<double>(bytes) / kGiB;
  if (!r.direct.intact || !r.tunnel.intact) {
    std::printf("  download   FAILED: direct %s, tunnel %s\n", r.direct.intact ? "intact" : r.direct.error.c_str(),
                r.tunnel.intact ? "intact" : r.tunnel.error.c_str());
    return;
  }
  const double cpu = r.tunnel.engineCpu / gib;
  std::printf(
      "  download   tunnel %7.1f MB/s, direct %7.1f MB/s, ratio %.2f; engine CPU %.2f s/GiB (%.2f in the kernel)",
      r.tunnel.MegabytesPerSecond(bytes), r.direct.MegabytesPerSecond(bytes),
      r.tunnel.MegabytesPerSecond(bytes) / r.direct.MegabytesPerSecond(bytes), cpu, r.tunnel.engineSystem / gib);
  if (auto target = CpuTargetFor(r.method)) std::printf(" (target <= %.2f: %s)", *target, Verdict(cpu <= *target));
  std::printf("; ss-server %.2f s/GiB (engine/ss-server %.2f); openssl speed %.0f MB/s (%.2f CPU s/GiB)\n",
              r.tunnel.serverCpu / gib, r.tunnel.engineCpu / r.tunnel.serverCpu, r.opensslMBps,
              kGiB / 1e6 / r.opensslMBps);
}

void PrintShortRequests(const char* label, const ShortRequests& w) {
  const Requests& t = w.tunnel;
  const Requests& d = w.direct;
  if (w.Failed()) {
    std::printf("  %-10s FAILED: %d through the tunnel (%s), %d direct (%s)\n", label, t.failures, t.firstError.c_str(),
                d.failures, d.firstError.c_str());
    return;
  }
  std::printf(
      "  %-10s %zu: tunnel %.0f/s (target >= %.0f: %s), direct %.0f/s; latency p50 %.3f ms (direct %.3f), "
      "p99 %.3f ms (direct %.3f); added p50 %.3f ms, p99 %.3f ms (target <= %.1f: %s); "
      "engine CPU %.0f us/request (target <= %.0f: %s)\n",
      label, t.latenciesMs.size(), t.PerSecond(), kMinRequestsPerSecond, Verdict(w.RateMet()), d.PerSecond(),
      t.Percentile(0.5), d.Percentile(0.5), t.Percentile(0.99), d.Percentile(0.99), w.AddedMs(0.5), w.AddedMs(0.99),
      kMaxAddedP99Ms, Verdict(w.AddedP99Met()), w.EngineMicrosPerRequest(), kMaxEngineMicrosPerRequest,
      Verdict(w.EngineCpuMet()));
}

void PrintIdle(const MethodResult& r) {
  const Idle& idle = r.idle;
  if (!idle.error.empty()) {
    std::printf("  idle       FAILED after %d connections: %s\n", idle.opened, idle.error.c_str());
    return;
  }
  const double beyondStack = idle.KiBBeyondStack();
  std::printf(
      "  idle       %d connections: engine resident %.1f KiB each, of which %.1f KiB in thread stacks; "
      "beyond the stack %.1f KiB (target <= %.0f: %s); virtual %.0f KiB, %ld threads added\n",
      idle.opened, idle.residentKiBPerConnection, idle.stackKiBPerConnection, beyondStack, kMaxIdleKiBBeyondStack,
      Verdict(beyondStack <= kMaxIdleKiBBeyondStack), idle.virtualKiBPerConnection, idle.threadsAdded);
}

// Why a method's run is not intact (set-up, a transfer, or a request failed), or "".
std::string FailureOf(const MethodResult& r) {
  if (!r.error.empty()) return r.error;
  if (!r.idle.error.empty()) return "idle connections: " + r.idle.error;
  if (r.requests.direct.failures) return "direct requests: " + r.requests.direct.firstError;
  if (r.requests.tunnel.failures) return "requests through the tunnel: " + r.requests.tunnel.firstError;
  if (r.closeWait.direct.failures) return "direct close-wait requests: " + r.closeWait.direct.firstError;
  if (r.closeWait.tunnel.failures) return "close-wait requests through the tunnel: " + r.closeWait.tunnel.firstError;
  if (!r.direct.intact) return "direct download: " + r.direct.error;
  if (!r.tunnel.intact) return "download through the tunnel: " + r.tunnel.error;
  return "";
}

std::string LastLine(const std::string& path) {
  std::ifstream file(path);
  std::string line, last;
  while (std::getline(file, line))
    if (!line.empty()) last = line;
  return last.empty() ? "(no output)" : last;
}

std::string RandomPassword() {
  std::ifstream random("/dev/urandom", std::ios::binary);
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string password;
  for (int i = 0; i < 24; ++i) password.push_back(kAlphabet[static_cast<unsigned char>(random.get()) % 62]);
  return password;
}

MethodResult RunMethod(const Options& options, const std::string& method, BenchWebServer& web,
                       const std::string& work) {
  MethodResult r;
  r.method = method;
  const std::string password = RandomPassword();
  const std::string passwordFile = work + "/password-" + method;
  {
    std::ofstream file(passwordFile);
    file << password << "\n";
  }
  SsServerPeer server;
  TunnelProcess tunnel;
  if (!server.Start(method, password, work)) {
    r.error = "ss-server did not start: " + LastLine(work + "/ss-server-" + method + ".log");
    return r;
  }
  if (!tunnel.Start(options.cli, server.Port(), method, passwordFile, work)) {
    r.error = "quorvex-cli tunnel did not start: " + LastLine(work + "/tunnel-" + method + ".log");
    server.Stop();
    return r;
  }
  const pid_t engine = tunnel.Pid();
  // One transfer first: it proves the tunnel works and does the engine's one-time set-up
  // (key derivation cache, allocator arenas) outside the measurements.
  r.tunnel = RunDownload(tunnel.SocksPort(), web.Port(), kWarmUpBodyBytes, engine, server.Pid());
  if (!r.tunnel.intact) {
    r.error = "first transfer through the tunnel failed: " + r.tunnel.error;
  } else {
    r.idle = RunIdle(tunnel.SocksPort(), web.Port(), options.idle, engine);
    PrintIdle(r);
    std::fflush(stdout);
    RunRequests(tunnel.SocksPort(), web.Port(), options.requests, engine, &r.requests);
    PrintShortRequests("requests", r.requests);
    std::fflush(stdout);
    RunCloseWait(tunnel.SocksPort(), web.Port(), options.requests, engine, &r.closeWait);
    PrintShortRequests("close-wait", r.closeWait);
    std::fflush(stdout);
    RunDownloads(options, tunnel.SocksPort(), web.Port(), engine, server.Pid(), &r);
    r.opensslMBps = OpensslMegabytesPerSecond(method);
    PrintDownload(r, options.downloadBytes);
  }
  if (tunnel.Stop() != 0 && r.error.empty()) r.error = "quorvex-cli tunnel did not stop cleanly";
  server.Stop();
  return r;
}

// Protocol and obfuscation plug-ins: the same download through our ShadowsocksR test
// server with plug-ins, beside origin + plain on the same method and server.
struct PluginCombination {
  const char* protocol;
  const char* obfs;
  double maxEngineSecondsPerGiB;  // on aes-256-cfb; 0: no target
};
constexpr PluginCombination kPluginCombinations[] = {
    {"origin", "plain", 0}, {"auth_aes128_sha1", "http_simple", 1.8}, {"auth_chain_a", "tls1.2_ticket_auth", 3.5}};

bool RunPlugins(const Options& options, BenchWebServer& web, const std::string& work) {
  const std::string server = std::filesystem::path(options.cli).parent_path().string() + "/ssr-test-server";
  if (access(server.c_str(), X_OK) != 0) {
    std::printf("  skipped: %s is not built\n", server.c_str());
    return true;
  }
  const std::string passwordFile = work + "/password-plugins";
  {
    std::ofstream file(passwordFile);
    file << RandomPassword() << "\n";
  }
  const double gib = static_cast<double>(options.pluginBytes) / kGiB;
  bool intact = true;
  double baseline = 0;
  for (const PluginCombination& c : kPluginCombinations) {
    SsrTestServerPeer peer;
    TunnelProcess tunnel;
    std::string label = std::string(c.protocol) + " + " + c.obfs;
    if (!peer.Start(server, options.pluginMethod, passwordFile, c.protocol, c.obfs, work) ||
        !tunnel.Start(options.cli, peer.Port(), options.pluginMethod, passwordFile, work, c.protocol, c.obfs)) {
      std::printf("  %-40s FAILED: could not start the server or the tunnel\n", label.c_str());
      peer.Stop();
      intact = false;
      continue;
    }
    Download warmUp = RunDownload(tunnel.SocksPort(), web.Port(), kWarmUpBodyBytes, tunnel.Pid(), peer.Pid());
    Download d = warmUp.intact
                     ? RunDownload(tunnel.SocksPort(), web.Port(), options.pluginBytes, tunnel.Pid(), peer.Pid())
                     : warmUp;
    if (!d.intact) {
      std::printf("  %-40s FAILED: %s\n", label.c_str(), d.error.c_str());
      intact = false;
    } else {
      double mbps = d.MegabytesPerSecond(options.pluginBytes);
      if (baseline == 0) baseline = mbps;
      const double cpu = d.engineCpu / gib;
      std::printf("  %-40s %8.1f MB/s (%.2f of origin + plain), engine CPU %.2f s/GiB", label.c_str(), mbps,
                  mbps / baseline, cpu);
      if (c.maxEngineSecondsPerGiB > 0)
        std::printf(" (target <= %.1f: %s)", c.maxEngineSecondsPerGiB, Verdict(cpu <= c.maxEngineSecondsPerGiB));
      std::printf(", test server %.2f s/GiB\n", d.serverCpu / gib);
    }
    std::fflush(stdout);
    tunnel.Stop();
    peer.Stop();
  }
  return intact;
}

// The names of the targets a method's figures missed, "" when it met them all.
std::string MissedTargets(const MethodResult& r, uint64_t downloadBytes) {
  std::vector<std::string> missed;
  const double cpu = r.tunnel.engineCpu / (static_cast<double>(downloadBytes) / kGiB);
  if (auto target = CpuTargetFor(r.method); target && !(cpu <= *target)) missed.push_back("engine s/GiB");
  if (!(r.idle.KiBBeyondStack() <= kMaxIdleKiBBeyondStack)) missed.push_back("idle KiB");
  for (const auto& [label, w] : {std::pair{"requests", &r.requests}, std::pair{"close-wait", &r.closeWait}}) {
    if (!w->RateMet()) missed.push_back(std::string(label) + " req/s");
    if (!w->AddedP99Met()) missed.push_back(std::string(label) + " +p99");
    if (!w->EngineCpuMet()) missed.push_back(std::string(label) + " us/req");
  }
  std::string names;
  for (const std::string& name : missed) names += (names.empty() ? "" : ", ") + name;
  return names;
}

void PrintSummary(const std::vector<MethodResult>& results, const Options& options) {
  const double gib = static_cast<double>(options.downloadBytes) / kGiB;
  std::printf("\nsummary (download %.0f MiB, median of %d; %d short requests per workload; %d idle connections)\n",
              static_cast<double>(options.downloadBytes) / kMiB, options.rounds, options.requests, options.idle);
  std::printf("%-16s %9s %9s %6s %12s %7s %12s %11s %13s %9s\n", "method", "tun MB/s", "dir MB/s", "ratio",
              "engine s/GiB", "target", "ss-srv s/GiB", "eng/ss-srv", "openssl s/GiB", "idle KiB");
  std::vector<const MethodResult*> intact;
  for (const MethodResult& r : results) {
    if (!FailureOf(r).empty()) {
      std::printf("%-16s FAILED: %s\n", r.method.c_str(), FailureOf(r).c_str());
      continue;
    }
    intact.push_back(&r);
    char target[16] = "-";
    if (auto limit = CpuTargetFor(r.method)) std::snprintf(target, sizeof(target), "%.2f", *limit);
    std::printf("%-16s %9.1f %9.1f %6.2f %12.2f %7s %12.2f %11.2f %13.2f %9.1f\n", r.method.c_str(),
                r.tunnel.MegabytesPerSecond(options.downloadBytes), r.direct.MegabytesPerSecond(options.downloadBytes),
                r.tunnel.MegabytesPerSecond(options.downloadBytes) / r.direct.MegabytesPerSecond(options.downloadBytes),
                r.tunnel.engineCpu / gib, target, r.tunnel.serverCpu / gib, r.tunnel.engineCpu / r.tunnel.serverCpu,
                kGiB / 1e6 / r.opensslMBps, r.idle.KiBBeyondStack());
  }
  if (intact.empty()) return;
  std::printf("\nshort connections, tunnel (targets: >= %.0f/s, added p99 <= %.1f ms, engine <= %.0f us each)\n",
              kMinRequestsPerSecond, kMaxAddedP99Ms, kMaxEngineMicrosPerRequest);
  std::printf("%-16s %-27s %s\n", "", "requests", "close-wait");
  std::printf("%-16s %8s %8s %9s %8s %8s %9s  %s\n", "method", "req/s", "+p99 ms", "us/req", "req/s", "+p99 ms",
              "us/req", "targets (all figures)");
  for (const MethodResult* r : intact) {
    const std::string missed = MissedTargets(*r, options.downloadBytes);
    std::printf("%-16s %8.0f %8.3f %9.0f %8.0f %8.3f %9.0f  %s\n", r->method.c_str(), r->requests.tunnel.PerSecond(),
                r->requests.AddedMs(0.99), r->requests.EngineMicrosPerRequest(), r->closeWait.tunnel.PerSecond(),
                r->closeWait.AddedMs(0.99), r->closeWait.EngineMicrosPerRequest(),
                missed.empty() ? "all met" : ("MISSED: " + missed).c_str());
  }
}

bool ParseCount(const std::string& text, long minimum, long* value) {
  char* end = nullptr;
  long parsed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || parsed < minimum) return false;
  *value = parsed;
  return true;
}

std::string OwnFolder() {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  options.cli = OwnFolder() + "/quorvex-cli";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    long value = 0;
    auto after = [&](const char* prefix) { return arg.substr(std::strlen(prefix)); };
    if (arg.rfind("--cli=", 0) == 0) {
      options.cli = after("--cli=");
    } else if (arg.rfind("--download-mib=", 0) == 0 && ParseCount(after("--download-mib="), 1, &value)) {
      options.downloadBytes = static_cast<uint64_t>(value) * 1024 * 1024;
    } else if (arg.rfind("--requests=", 0) == 0 && ParseCount(after("--requests="), 1, &value)) {
      options.requests = static_cast<int>(value);
    } else if (arg.rfind("--idle=", 0) == 0 && ParseCount(after("--idle="), 1, &value)) {
      options.idle = static_cast<int>(value);
    } else if (arg.rfind("--rounds=", 0) == 0 && ParseCount(after("--rounds="), 1, &value)) {
      options.rounds = static_cast<int>(value);
    } else if (arg.rfind("--plugins-mib=", 0) == 0 && ParseCount(after("--plugins-mib="), 0, &value)) {
      options.pluginBytes = static_cast<uint64_t>(value) * 1024 * 1024;
    } else if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr,
                   "usage: %s [--cli=PATH] [--download-mib=N] [--requests=N] [--idle=N] [--rounds=N] "
                   "[--plugins-mib=N] [METHOD...]\n",
                   argv[0]);
      return 2;
    } else {
      options.methods.push_back(arg);
    }
  }
  if (options.methods.empty()) options.methods = {"aes-256-cfb", "aes-128-ctr", "chacha20-ietf", "rc4-md5"};
  if (access(options.cli.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "tunnel_bench: %s is not an executable quorvex-cli (--cli=PATH)\n", options.cli.c_str());
    return 2;
  }
  RaiseDescriptorLimit();

  char folder[] = "/tmp/quorvex-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("tunnel_bench: mkdtemp");
    return 2;
  }
  const std::string work = folder;
  BenchWebServer web;
  if (!web.Start()) {
    std::fprintf(stderr, "tunnel_bench: the web server did not start\n");
    return 2;
  }

  double load[1] = {0};
  getloadavg(load, 1);
  std::printf("tunnel benchmark: %s; %u CPUs, load average %.2f at start\n", options.cli.c_str(),
              std::thread::hardware_concurrency(), load[0]);
  if (load[0] > kBusyLoadAverage)
    std::printf(
        "note: other work is running; it shares the cores with the tunnel, so rates drop and latencies "
        "spread\n");
  std::vector<MethodResult> results;
  bool allIntact = true;
  for (const std::string& method : options.methods) {
    std::printf("== %s\n", method.c_str());
    std::fflush(stdout);
    results.push_back(RunMethod(options, method, web, work));
    if (!results.back().error.empty()) std::printf("  FAILED: %s\n", results.back().error.c_str());
    allIntact = FailureOf(results.back()).empty() && allIntact;
    std::fflush(stdout);
  }
  PrintSummary(results, options);
  if (options.pluginBytes > 0) {
    std::printf("\n== plug-ins (%s, %.0f MiB through our ShadowsocksR test server)\n", options.pluginMethod.c_str(),
                static_cast<double>(options.pluginBytes) / kMiB);
    std::fflush(stdout);
    allIntact = RunPlugins(options, web, work) && allIntact;
  }
  web.Stop();
  if (allIntact)
    std::filesystem::remove_all(work);
  else
    std::printf("logs kept in %s\n", work.c_str());
  return allIntact ? 0 : 1;
}
