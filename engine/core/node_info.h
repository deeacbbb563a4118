#pragma once
// The one configured server (CNodeInfo): its settings, written by SetSSServer, and the
// traffic statistics that the host reads. Connection threads take a snapshot of the
// settings when they start, so a new server applies to connections accepted after it.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

constexpr int kNodeTypeUnset = 5;
constexpr int kNodeTypeShadowsocksR = 6;

struct NodeSettings {
  int type = kNodeTypeUnset;
  std::string host;
  uint16_t port = 0;
  std::string password;
  std::string method;
  std::string protocol;
  std::string obfs;
  std::string obfsParam;
  std::string protocolParam;
  uint16_t reservedNumber = 0;
  uint8_t reservedFlag = 0;

  // Configured: host, password and method non-empty and a non-zero port.
  bool IsConfigured() const { return !host.empty() && port != 0 && !password.empty() && !method.empty(); }
};

class CSpeedAnalytics {
 public:
  virtual ~CSpeedAnalytics() = default;
};

class CNodeInfo : public CSpeedAnalytics {
 public:
  void SetSettings(const NodeSettings& settings);
  NodeSettings Settings() const;

  void AddUpload(uint64_t bytes) { upload_.fetch_add(bytes, std::memory_order_relaxed); }
  void AddDownload(uint64_t bytes) { download_.fetch_add(bytes, std::memory_order_relaxed); }
  uint64_t Upload() const { return upload_.load(std::memory_order_relaxed); }
  uint64_t Download() const { return download_.load(std::memory_order_relaxed); }
  void SetLatency(int32_t ms) { latency_.store(ms, std::memory_order_relaxed); }
  int32_t Latency() const { return latency_.load(std::memory_order_relaxed); }
  int32_t Speed() const { return speed_; }
  int32_t FailureRate() const { return failureRate_; }

 private:
  // The host may call SetSSServer while connection threads start; the strings are
  // copied under this lock so that no thread reads a string while it is replaced.
  mutable std::mutex settingsLock_;
  NodeSettings settings_;
  std::atomic<int32_t> latency_{0};
  const int32_t speed_ = 0;
  // Byte totals since load. Kept as integers: exact where a double would stop at 2^53.
  std::atomic<uint64_t> upload_{0};
  std::atomic<uint64_t> download_{0};
  const int32_t failureRate_ = 0;
};
