#pragma once
// Server name resolution with a process-wide cache: a name is looked up through the
// system resolver about once per 48 hours; dotted IPv4 addresses never touch it.

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <string>

constexpr int64_t kNameCacheLifetimeSeconds = 172800;

// Fills an IPv4 socket address for host:port; false when the name does not resolve.
bool ResolveServerAddress(const std::string& host, uint16_t port, sockaddr_in* address);

// Test seams: the clock (seconds since 1970) and the resolver (name -> IPv4 address in
// network order). Null restores the system ones.
using NameCacheClock = std::function<int64_t()>;
using NameResolver = std::function<bool(const std::string& name, uint32_t* addressNetworkOrder)>;
void SetNameCacheClock(NameCacheClock clock);
void SetNameResolver(NameResolver resolver);
