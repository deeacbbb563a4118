#pragma once
// The latency test: every server of the account pinged by eight workers that share one
// queue and one result map under one lock. Each worker reports once, when it finds the queue
// empty, so the window refreshes its labels up to eight times with what is known by then.

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "control/icmp_pinger.h"
#include "service/service_records.h"

namespace quorvex {

inline constexpr int kLatencyWorkers = 8;
inline constexpr int kPingTimeoutMs = 1000;  // also the value stored for a server that does not answer

struct LatencyEntry {
  unsigned round_trip_ms = kPingTimeoutMs;
  PingMethod method = PingMethod::kIcmp;
};

class CLatencyTest {
 public:
  // `on_ready` runs on a worker thread once per worker (the window posts UM_LATENCY_READY).
  explicit CLatencyTest(std::function<void()> on_ready);
  ~CLatencyTest();  // waits for the workers
  CLatencyTest(const CLatencyTest&) = delete;
  CLatencyTest& operator=(const CLatencyTest&) = delete;

  // Clears the results, queues every server and starts the eight workers (after the
  // workers of an earlier run have ended).
  void Run(const std::vector<CServerItem>& servers);
  // Blocks until the workers of the last run have ended.
  void Wait();
  // serverid -> result, as known now.
  std::map<std::string, LatencyEntry> Results() const;

 private:
  void Work();

  std::function<void()> on_ready_;
  mutable std::mutex lock_;  // the work queue and the results
  std::vector<CServerItem> queue_;
  size_t next_ = 0;
  std::map<std::string, LatencyEntry> results_;
  std::vector<std::thread> workers_;
};

}  // namespace quorvex
