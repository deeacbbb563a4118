// Load generator of bench/whole_machine.sh: the same work to a web server and a UDP echo
// service in another network namespace, directly (which, while whole-machine mode is on,
// is the mode's own path), through a SOCKS 5 service or through an HTTP proxy, and the CPU
// that named processes spent on it.
//
//   whole_machine_load files DIR --mib=N
//     Writes DIR/bytes/1024 and DIR/bytes/<N MiB> with the benchmarks' content pattern, for
//     a web server (nginx) to serve as `GET /bytes/N`, so every body byte can be checked.
//   whole_machine_load echo --bind=IP:PORT [--seconds=N]
//     A UDP echo service (ends by itself after N seconds, default 3600).
//   whole_machine_load download --to=IP:PORT --bytes=N [--via=VIA] [--pids=NAME:PID,...]
//   whole_machine_load requests --to=IP:PORT --count=N [--via=VIA] [--pids=...]
//     One GET of N bytes, or N sequential connections each with one 1 KiB GET, every body
//     byte checked. VIA: "direct" (default), "socks:PORT" or "http:PORT" (both on 127.0.0.1).
//   whole_machine_load udp --to=IP:PORT --size=N --count=N [--via=direct|socks:PORT] [--pids=...]
//     N round trips of one datagram each, one in flight; through SOCKS by UDP ASSOCIATE.
//
// Prints one line of key=value figures; per named process its CPU per unit (seconds per
// GiB, microseconds per connection or round trip). Exit status 1 when any transfer, request
// or round trip failed or came back altered: a figure is printed only for intact work.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_http_client.h"
#include "bench_web_server.h"
#include "process_stats.h"
#include "support/loopback.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
constexpr uint64_t kRequestBytes = 1024;
constexpr int kTimeoutMs = 10000;
constexpr int kUdpReplyTimeoutMs = 2000;
// Requests and round trips made before the measured ones: connections set up, caches warm.
constexpr int kWarmUp = 20;
// The SOCKS 5 UDP header for an IPv4 destination.
constexpr size_t kSocksUdpHeader = 10;

struct Options {
  std::map<std::string, std::string> values;
  std::string Get(const std::string& key, const std::string& fallback = "") const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
  }
  long Number(const std::string& key, long fallback) const {
    const std::string text = Get(key);
    return text.empty() ? fallback : std::strtol(text.c_str(), nullptr, 10);
  }
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "whole_machine_load: %s\n", why.c_str());
  std::exit(1);
}

Options Parse(int argc, char** argv, int first) {
  Options options;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto equals = arg.find('=');
    if (arg.rfind("--", 0) != 0 || equals == std::string::npos) Fail("unexpected argument \"" + arg + "\"");
    options.values[arg.substr(2, equals - 2)] = arg.substr(equals + 1);
  }
  return options;
}

sockaddr_in Endpoint(const std::string& text) {
  const auto colon = text.rfind(':');
  sockaddr_in address{};
  address.sin_family = AF_INET;
  if (colon == std::string::npos || inet_pton(AF_INET, text.substr(0, colon).c_str(), &address.sin_addr) != 1)
    Fail("an address must be IPV4:PORT, not \"" + text + "\"");
  address.sin_port = htons(static_cast<uint16_t>(std::strtoul(text.c_str() + colon + 1, nullptr, 10)));
  return address;
}

// How the work reaches the destination.
struct Via {
  enum Kind { kDirect, kSocks, kHttp } kind = kDirect;
  uint16_t port = 0;
};

Via ParseVia(const std::string& text) {
  Via via;
  if (text.empty() || text == "direct") return via;
  const auto colon = text.find(':');
  const std::string kind = text.substr(0, colon);
  if (colon == std::string::npos || (kind != "socks" && kind != "http")) Fail("--via must be direct, socks:PORT or http:PORT");
  via.kind = kind == "socks" ? Via::kSocks : Via::kHttp;
  via.port = static_cast<uint16_t>(std::strtoul(text.c_str() + colon + 1, nullptr, 10));
  return via;
}

// The processes whose CPU is counted, as NAME:PID pairs.
struct Watched {
  std::vector<std::pair<std::string, pid_t>> processes;
  std::vector<double> startSeconds;
  void Begin() {
    startSeconds.clear();
    for (const auto& [name, pid] : processes) startSeconds.push_back(SampleProcess(pid).cpuSeconds);
  }
  // Each process's CPU since Begin, divided by `units` and scaled, as " cpu_NAME=VALUE".
  std::string PerUnit(double units, double scale) const {
    std::string text;
    for (size_t i = 0; i < processes.size(); ++i) {
      const ProcessSample now = SampleProcess(processes[i].second);
      char figure[96];
      if (!now.valid) {
        std::snprintf(figure, sizeof(figure), " cpu_%s=NA", processes[i].first.c_str());
      } else {
        std::snprintf(figure, sizeof(figure), " cpu_%s=%.3f", processes[i].first.c_str(),
                      (now.cpuSeconds - startSeconds[i]) * scale / units);
      }
      text += figure;
    }
    return text;
  }
};

Watched ParsePids(const std::string& text) {
  Watched watched;
  size_t at = 0;
  while (at < text.size()) {
    size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(at, comma - at);
    const auto colon = item.find(':');
    if (colon == std::string::npos) Fail("--pids takes NAME:PID,...");
    watched.processes.emplace_back(item.substr(0, colon), static_cast<pid_t>(std::atol(item.c_str() + colon + 1)));
    at = comma + 1;
  }
  return watched;
}

int ConnectTo(const sockaddr_in& address) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  return fd;
}

std::string AddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
  return text;
}

// One GET of `size` bytes on a new connection, which the server closes after the answer.
FetchResult Get(const Via& via, const sockaddr_in& to, uint64_t size) {
  int fd = -1;
  std::string origin;
  if (via.kind == Via::kDirect) {
    fd = ConnectTo(to);
  } else if (via.kind == Via::kSocks) {
    fd = Socks5Connect(via.port, AddressText(to), ntohs(to.sin_port));
  } else {
    fd = ConnectLoopback(via.port);
    origin = "http://" + AddressText(to) + ":" + std::to_string(ntohs(to.sin_port));
  }
  FetchResult result;
  if (fd < 0) {
    result.error = "no connection";
    return result;
  }
  result = FetchBytes(fd, size, true, kTimeoutMs, origin);
  close(fd);
  return result;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()))];
}

int Download(const Options& options) {
  const Via via = ParseVia(options.Get("via"));
  const sockaddr_in to = Endpoint(options.Get("to"));
  const uint64_t bytes = static_cast<uint64_t>(options.Number("bytes", 256L << 20));
  Watched watched = ParsePids(options.Get("pids"));
  watched.Begin();
  const auto start = Clock::now();
  const FetchResult result = Get(via, to, bytes);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!result.intact) Fail("download: " + result.error);
  std::printf("MBps=%.1f%s\n", static_cast<double>(bytes) / seconds / 1e6,
              watched.PerUnit(static_cast<double>(bytes) / kGiB, 1.0).c_str());
  return 0;
}

int Requests(const Options& options) {
  const Via via = ParseVia(options.Get("via"));
  const sockaddr_in to = Endpoint(options.Get("to"));
  const int count = static_cast<int>(std::max(1L, options.Number("count", 2000)));
  for (int i = 0; i < kWarmUp; ++i) {
    const FetchResult result = Get(via, to, kRequestBytes);
    if (!result.intact) Fail("warm-up request: " + result.error);
  }
  Watched watched = ParsePids(options.Get("pids"));
  std::vector<double> latenciesMs;
  latenciesMs.reserve(static_cast<size_t>(count));
  watched.Begin();
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    const auto before = Clock::now();
    const FetchResult result = Get(via, to, kRequestBytes);
    if (!result.intact) Fail("request " + std::to_string(i) + ": " + result.error);
    latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("rps=%.0f p50_ms=%.3f p99_ms=%.3f%s\n", count / seconds, Percentile(latenciesMs, 0.5),
              Percentile(latenciesMs, 0.99), watched.PerUnit(count, 1e6).c_str());
  return 0;
}

// UDP ASSOCIATE on a new control connection; the relay's address in *relay. The control
// connection (returned) must stay open while the association is used.
int Associate(uint16_t socksPort, sockaddr_in* relay) {
  const int control = ConnectLoopback(socksPort);
  if (control < 0) return -1;
  const uint8_t greeting[] = {5, 1, 0};
  const uint8_t request[] = {5, 3, 0, 1, 0, 0, 0, 0, 0, 0};
  uint8_t choice[2], reply[10];
  if (!SendAllBytes(control, greeting, sizeof(greeting)) || ReceiveBytes(control, choice, 2, kTimeoutMs) != 2 ||
      choice[1] != 0 || !SendAllBytes(control, request, sizeof(request)) ||
      ReceiveBytes(control, reply, sizeof(reply), kTimeoutMs) != sizeof(reply) || reply[1] != 0 || reply[3] != 1) {
    close(control);
    return -1;
  }
  *relay = sockaddr_in{};
  relay->sin_family = AF_INET;
  std::memcpy(&relay->sin_addr, reply + 4, 4);
  std::memcpy(&relay->sin_port, reply + 8, 2);
  if (relay->sin_addr.s_addr == htonl(INADDR_ANY)) relay->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return control;
}

int Udp(const Options& options) {
  const Via via = ParseVia(options.Get("via"));
  if (via.kind == Via::kHttp) Fail("udp goes direct or through socks");
  const sockaddr_in to = Endpoint(options.Get("to"));
  const size_t size = static_cast<size_t>(std::clamp(options.Number("size", 64), 8L, 1400L));
  const int count = static_cast<int>(std::max(1L, options.Number("count", 4000)));
  // Bound to any address: the kernel picks the source that its route to `to` needs (a
  // socket on 127.0.0.1 could not reach another namespace).
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in target = to;
  int control = -1;
  size_t header = 0;
  std::vector<uint8_t> datagram(kSocksUdpHeader + size), reply(65536);
  if (via.kind == Via::kSocks) {
    control = Associate(via.port, &target);
    if (control < 0) Fail("udp: UDP ASSOCIATE refused");
    header = kSocksUdpHeader;
    const uint8_t head[] = {0, 0, 0, 1};
    std::memcpy(datagram.data(), head, 4);
    std::memcpy(datagram.data() + 4, &to.sin_addr, 4);
    std::memcpy(datagram.data() + 8, &to.sin_port, 2);
  }
  datagram.resize(header + size);
  // Each datagram carries its sequence number, so a late echo of an earlier one is not
  // taken for the answer; the rest is fixed random payload checked byte for byte.
  const std::string payload = RandomPayload(size, 7);
  std::memcpy(datagram.data() + header, payload.data(), size);
  auto roundTrip = [&](uint32_t sequence) {
    std::memcpy(datagram.data() + header, &sequence, sizeof(sequence));
    if (sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) !=
        static_cast<ssize_t>(datagram.size()))
      return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kUdpReplyTimeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd wait{fd, POLLIN, 0};
      if (left <= 0 || poll(&wait, 1, static_cast<int>(left) + 1) <= 0) return false;
      const ssize_t n = recv(fd, reply.data(), reply.size(), 0);
      if (n == static_cast<ssize_t>(datagram.size()) && std::memcmp(reply.data(), datagram.data(), datagram.size()) == 0)
        return true;
    }
  };
  uint32_t sequence = 0;
  for (int i = 0; i < kWarmUp; ++i)
    if (!roundTrip(++sequence)) Fail("udp: no echo during the warm-up");
  Watched watched = ParsePids(options.Get("pids"));
  std::vector<double> latenciesUs;
  latenciesUs.reserve(static_cast<size_t>(count));
  watched.Begin();
  const auto start = Clock::now();
  int lost = 0;
  for (int i = 0; i < count; ++i) {
    const auto before = Clock::now();
    if (roundTrip(++sequence))
      latenciesUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
    else
      ++lost;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (control >= 0) close(control);
  close(fd);
  if (lost) Fail("udp: " + std::to_string(lost) + " of " + std::to_string(count) + " round trips lost");
  std::printf("rtps=%.0f p50_us=%.1f p99_us=%.1f%s\n", count / seconds, Percentile(latenciesUs, 0.5),
              Percentile(latenciesUs, 0.99), watched.PerUnit(count, 1e6).c_str());
  return 0;
}

int Echo(const Options& options) {
  const sockaddr_in bind_to = Endpoint(options.Get("bind"));
  alarm(static_cast<unsigned>(options.Number("seconds", 3600)));  // SIGALRM ends it
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&bind_to), sizeof(bind_to)) != 0) Fail("echo: cannot bind");
  std::printf("echo ready\n");
  std::fflush(stdout);
  std::vector<uint8_t> buffer(65536);
  for (;;) {
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    const ssize_t n = recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&peer), &length);
    if (n >= 0) sendto(fd, buffer.data(), static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&peer), length);
  }
}

bool WritePatternFile(const std::string& path, uint64_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (uint64_t written = 0; written < size && file;) {
    const size_t run = static_cast<size_t>(std::min<uint64_t>(kContentPatternBytes, size - written));
    file.write(reinterpret_cast<const char*>(ContentPattern()), static_cast<std::streamsize>(run));
    written += run;
  }
  return static_cast<bool>(file);
}

int Files(int argc, char** argv) {
  if (argc < 3) Fail("files DIR --mib=N");
  const std::string folder = std::string(argv[2]) + "/bytes";
  const Options options = Parse(argc, argv, 3);
  const uint64_t big = static_cast<uint64_t>(std::max(1L, options.Number("mib", 256))) << 20;
  mkdir(folder.c_str(), 0755);
  if (!WritePatternFile(folder + "/" + std::to_string(kRequestBytes), kRequestBytes) ||
      !WritePatternFile(folder + "/" + std::to_string(big), big))
    Fail("cannot write the files under " + folder);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "files") return Files(argc, argv);
  const Options options = Parse(argc, argv, 2);
  if (command == "echo") return Echo(options);
  if (command == "download") return Download(options);
  if (command == "requests") return Requests(options);
  if (command == "udp") return Udp(options);
  std::fprintf(stderr, "usage: whole_machine_load files|echo|download|requests|udp ... (see its header)\n");
  return 2;
}
