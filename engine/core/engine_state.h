#pragma once
// The process-wide state of the engine: one local service and one server per loaded
// library. Everything here lives from load to unload.

#include <atomic>
#include <cstdint>
#include <string>

#include "core/node_info.h"

struct LocalServiceSettings {
  std::atomic<uint16_t> localPort{16666};
  std::string firstText;
  std::string secondText;
  int32_t connectAttemptLimit = 3;
  std::atomic<int32_t> regenerateUdpIV{0};
};

struct EngineState {
  std::u16string workingFolder;
  std::atomic<bool> chacha20Disabled{false};
  // The stop signal of every relay loop: loops run only while it is set.
  std::atomic<int32_t> running{0};
  LocalServiceSettings service;
  CNodeInfo node;
  // Connection threads serving a connection plus open UDP gateway channels.
  std::atomic<uint32_t> connectionCount{0};
  std::atomic<void*> routeManager{nullptr};
};

EngineState& Engine();

inline bool EngineRunning() { return Engine().running.load(std::memory_order_relaxed) != 0; }
