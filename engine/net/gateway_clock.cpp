#include "net/gateway_clock.h"

#include <atomic>
#include <ctime>

namespace {
int64_t SystemSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

// A plain function pointer, so that workers can read it without a lock while a test
// swaps it.
std::atomic<GatewayClock> currentClock{&SystemSeconds};
}  // namespace

int64_t GatewayNow() { return currentClock.load(std::memory_order_acquire)(); }

void SetGatewayClock(GatewayClock clock) {
  currentClock.store(clock ? clock : &SystemSeconds, std::memory_order_release);
}
