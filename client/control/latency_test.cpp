/*
 * Pings a list of servers in parallel: Run fills the queue, and each worker takes the next index
 * and stores its result under the server's id. The thread list is not covered by the lock, so Run
 * and Wait belong to one controlling thread. Calling either from on_ready would make a worker join
 * itself.
 */
#include "control/latency_test.h"

#include "common/debug_output.h"

namespace quorvex {

CLatencyTest::CLatencyTest(std::function<void()> on_ready) : on_ready_(std::move(on_ready)) {}

CLatencyTest::~CLatencyTest() { Wait(); }

void CLatencyTest::Run(const std::vector<CServerItem>& servers) {
  Wait();
  {
    std::lock_guard<std::mutex> guard(lock_);
    results_.clear();
    queue_ = servers;
    next_ = 0;
  }
  for (int i = 0; i < kLatencyWorkers; ++i) workers_.emplace_back([this] { Work(); });
}

void CLatencyTest::Wait() {
  for (std::thread& worker : workers_)
    if (worker.joinable()) worker.join();
  workers_.clear();
}

std::map<std::string, LatencyEntry> CLatencyTest::Results() const {
  std::lock_guard<std::mutex> guard(lock_);
  return results_;
}

void CLatencyTest::Work() {
  CIcmpPinger pinger;
  for (;;) {
    CServerItem server;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (next_ >= queue_.size()) break;
      server = queue_[next_++];
    }
    // The lock is not held during the ping, so a slow server delays just its own worker.
    const PingResult ping = pinger.Ping(server.serverip, kPingTimeoutMs);
    LatencyEntry entry;
    entry.method = ping.method;
    if (ping.answered) {
      entry.round_trip_ms = ping.round_trip_ms;
    } else {
      DebugOutput("ping不通\n");
      entry.round_trip_ms = kPingTimeoutMs;
    }
    std::lock_guard<std::mutex> guard(lock_);
    results_[server.serverid] = entry;
  }
  if (on_ready_) on_ready_();
}

}  // namespace quorvex
