#pragma once
// The time source of the UDP gateway: whole seconds since 1970, read once per loop pass
// by each gateway worker. Tests install a fake one to prove the idle rule without
// waiting for it.

#include <cstdint>

using GatewayClock = int64_t (*)();

int64_t GatewayNow();
// Null restores the system clock.
void SetGatewayClock(GatewayClock clock);
