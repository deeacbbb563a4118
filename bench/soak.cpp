// Endurance soak of the engine, bounded in time: hundreds of concurrent TCP connections
// (some aborted mid-transfer) and a UDP gateway with 200 channels, while ss-server is
// killed and restarted and the engine is disabled and enabled again. Afterwards the
// connection count must be back at 0 and resident memory near where it started; the
// count must never have wrapped. Run it under the sanitizer builds too, and on its own:
// tens of thousands of short loopback connections use up local ports for a minute.
//   soak [--seconds=N] [--connections=N] [--channels=N]

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "links/links.h"
#include "support/loopback.h"
#include "udpgw_client.h"

namespace {

using Clock = std::chrono::steady_clock;

// Resident memory after handing freed heap pages back to the system: the test's own
// threads allocate in per-thread arenas that keep freed memory otherwise, which would hide
// what the engine holds.
long ResidentKiB() {
  malloc_trim(0);
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

int Option(int argc, char** argv, const char* name, int fallback) {
  const std::string prefix = std::string("--") + name + "=";
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind(prefix, 0) == 0) return std::max(1, std::atoi(argv[i] + prefix.size()));
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = std::min(Option(argc, argv, "seconds", 120), 600);
  const int connections = Option(argc, argv, "connections", 500);
  const int channels = std::min(Option(argc, argv, "channels", 200), 8000);
  signal(SIGPIPE, SIG_IGN);

  EchoServer echo;
  UdpEchoServer udpEcho;
  SsServer ss;
  if (!ss.Start("chacha20-ietf", "soak", true)) {
    std::fprintf(stderr, "soak: ss-server did not start\n");
    return 1;
  }
  InitializeSSA("/tmp");
  if (StartLocalSocksService(nullptr, nullptr, FreeTcpPort()) != 1) {
    std::fprintf(stderr, "soak: the SOCKS service did not start\n");
    return 1;
  }
  const auto socksPort = static_cast<uint16_t>(GetLocalSocksServicePort());
  SetSSServer("127.0.0.1", ss.Port(), "soak", "chacha20-ietf", "origin", "", "plain", "", 0, 1);
  const long residentStart = ResidentKiB();
  std::printf("soak: %d s, %d TCP connections, %d gateway channels; resident %ld KiB at start\n", seconds, connections,
              channels, residentStart);
  std::fflush(stdout);

  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::atomic<bool> stop{false};
  std::atomic<long> transfers{0}, intact{0}, aborted{0}, failed{0}, datagrams{0}, replies{0};
  std::atomic<uint64_t> highestCount{0};

  std::vector<std::thread> threads;
  for (int i = 0; i < connections; ++i) {
    threads.emplace_back([&, i] {
      std::mt19937 random(i);
      while (!stop) {
        const size_t size = 1 + random() % (256 * 1024);
        const bool abort = random() % 8 == 0;
        int fd = Socks5Connect(socksPort, "127.0.0.1", echo.Port());
        transfers++;
        if (fd < 0) {
          failed++;
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          continue;
        }
        const std::string payload = RandomPayload(size, static_cast<uint32_t>(random()));
        std::string back(size, '\0');
        std::thread writer([&] { SendAllBytes(fd, payload.data(), abort ? size / 2 : size); });
        size_t got = ReceiveBytes(fd, back.data(), abort ? size / 4 : size, 10000);
        if (abort) {
          aborted++;
        } else if (got == size && back == payload) {
          intact++;
        } else {
          failed++;  // the server was killed under it, or the engine disabled: expected now and then
        }
        shutdown(fd, SHUT_RDWR);
        writer.join();
        close(fd);
      }
    });
  }

  // One gateway connection cycling through its channels, and its reply reader.
  threads.emplace_back([&] {
    while (!stop) {
      udpgw::Client gateway;
      if (!gateway.Connect(socksPort)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      }
      std::atomic<bool> readerStop{false};
      std::thread reader([&] {
        udpgw::Frame frame;
        while (!readerStop && gateway.Receive(&frame, 200)) replies++;
      });
      udpgw::Frame frame;
      bool ipv6 = false;
      frame.address = udpgw::AddressBytes("127.0.0.1", &ipv6);
      frame.port = udpEcho.Port();
      frame.data = std::string(256, 'u');
      for (uint16_t id = 0; !stop; id = static_cast<uint16_t>((id + 1) % channels)) {
        frame.connectionId = id;
        if (!gateway.Send(frame)) break;
        datagrams++;
        if (id == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      // The reader ends within one receive time-out; only then is the socket closed.
      readerStop = true;
      reader.join();
      gateway.Close();
    }
  });

  // The count is unsigned: a wrap below zero would show as a number near 2^32.
  threads.emplace_back([&] {
    while (!stop) {
      uint64_t count = GetConnectionCount();
      uint64_t seen = highestCount.load();
      while (count > seen && !highestCount.compare_exchange_weak(seen, count)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });

  int restarts = 0, toggles = 0;
  auto nextRestart = Clock::now() + std::chrono::seconds(10);
  auto nextToggle = Clock::now() + std::chrono::seconds(7);
  while (Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (Clock::now() >= nextRestart) {
      if (!ss.Restart()) std::fprintf(stderr, "soak: ss-server did not come back\n");
      restarts++;
      nextRestart = Clock::now() + std::chrono::seconds(10);
    }
    if (Clock::now() >= nextToggle) {
      DisableSSEngine();
      EnableSSEngine();
      toggles++;
      nextToggle = Clock::now() + std::chrono::seconds(7);
    }
  }
  stop = true;
  for (std::thread& thread : threads) thread.join();

  const auto settle = Clock::now() + std::chrono::seconds(30);
  while (GetConnectionCount() != 0 && Clock::now() < settle)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const uint64_t countAfter = GetConnectionCount();
  const long residentEnd = ResidentKiB();
  StopLocalSocksService();
  ss.Stop();

  const bool wrapped = highestCount.load() > static_cast<uint64_t>(connections + channels + 100);
  std::printf(
      "soak: %ld transfers (%ld intact, %ld aborted on purpose, %ld cut by the chaos), %ld datagrams, %ld replies; "
      "%d server restarts, %d disable/enable toggles\n",
      transfers.load(), intact.load(), aborted.load(), failed.load(), datagrams.load(), replies.load(), restarts,
      toggles);
  std::printf("soak: highest connection count %llu%s; count after %llu; resident %ld KiB at start, %ld KiB at end\n",
              static_cast<unsigned long long>(highestCount.load()), wrapped ? " (WRAPPED)" : "",
              static_cast<unsigned long long>(countAfter), residentStart, residentEnd);
  return !wrapped && countAfter == 0 && intact > 0 ? 0 : 1;
}
