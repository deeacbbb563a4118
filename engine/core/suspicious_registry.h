#pragma once
// Suspicious IPv4 destinations: addresses that attract an abnormal number of UDP gateway
// channels. Each one pushed gets a host route through the gateway of the route manager
// that the host set (SetRouteMgrObj), so its traffic leaves outside the tunnel, and the
// route is recorded in the manager's table for the host to remove later. Without a route
// manager the registry is inactive: queries answer 1 and pushes do nothing.

#include <cstddef>
#include <functional>
#include <string>

// The gateway's thresholds: with this many open channels on one gateway connection...
constexpr size_t kSuspiciousOpenChannels = 300;
// ...a destination holding this many of them is pushed.
constexpr size_t kSuspiciousChannelsPerDestination = 100;

// 1 when no route manager is set or `address` is registered, else 0.
int IsSuspiciousAddressAdded(const std::string& address);

// Adds the host route of `address` and registers it. Does nothing without a route manager,
// for an address already registered, and when no route can be added (manager not usable,
// loopback, not a dotted IPv4 address). True when this call registered it.
bool PushSuspiciousAddress(const std::string& address);

// Empties the registry. Routes already added stay in the system and in the manager's table.
void ClearSuspiciousAddresses();

// The gateway's check for the destination of one frame. `countSameDestination` walks the
// gateway's channels, so it runs only once the cheaper conditions hold. True when the
// address was pushed.
bool CheckSuspiciousDestination(size_t openChannels, const std::string& address,
                                const std::function<size_t()>& countSameDestination);
