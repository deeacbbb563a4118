/*
 * Turns a host and port into an IPv4 socket address, trying the host as a dotted address first,
 * then a shared cache, then a resolver. One mutex guards the cache and is released during the
 * lookup, so a slow resolver does not hold up threads whose names are cached. The replaceable
 * clock and resolver are not covered by that mutex, so set them before other threads resolve
 * names.
 */
#include "core/name_cache.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/platform_socket.h"

namespace {
struct CacheEntry {
  std::string address;
  int64_t storedAt;
};

std::mutex cacheLock;
std::map<std::string, CacheEntry>& Cache() {
  // Never destroyed, like every process-wide table that connection threads use.
  static auto* cache = new std::map<std::string, CacheEntry>;
  return *cache;
}
NameCacheClock& Clock() {
  static auto* clock = new NameCacheClock;
  return *clock;
}
NameResolver& Resolver() {
  static auto* resolver = new NameResolver;
  return *resolver;
}

int64_t Now() {
  // An empty std::function tests false, which selects the system clock.
  if (Clock()) return Clock()();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool SystemResolve(const std::string& name, uint32_t* address) {
  addrinfo hints{};
  // Asking for AF_INET alone is what makes the sockaddr_in cast below valid; the first result is
  // the one used.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0 || !result) return false;
  *address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(result);
  return true;
}
}  // namespace

void SetNameCacheClock(NameCacheClock clock) { Clock() = std::move(clock); }
void SetNameResolver(NameResolver resolver) { Resolver() = std::move(resolver); }

bool ResolveServerAddress(const std::string& host, uint16_t port, sockaddr_in* address) {
  std::memset(address, 0, sizeof(*address));
  address->sin_family = AF_INET;
  address->sin_port = htons(port);
  uint32_t resolved = 0;
  if (TextToIpv4(host, &resolved)) {
    address->sin_addr.s_addr = resolved;
    return true;
  }
  int64_t now = Now();
  {
    std::lock_guard<std::mutex> lock(cacheLock);
    auto found = Cache().find(host);
    // The absolute difference also expires entries after the clock steps back: stored at 200000
    // and read at 10000, the gap is 190000, past the 172800 limit.
    if (found != Cache().end() && std::llabs(now - found->second.storedAt) < kNameCacheLifetimeSeconds &&
        TextToIpv4(found->second.address, &resolved)) {
      address->sin_addr.s_addr = resolved;
      return true;
    }
  }
  // The lookup runs outside the lock; two threads may resolve the same name at once and
  // the first insertion wins. An expired entry stays as it is.
  bool ok = Resolver() ? Resolver()(host, &resolved) : SystemResolve(host, &resolved);
  if (!ok) return false;
  {
    std::lock_guard<std::mutex> lock(cacheLock);
    Cache().emplace(host, CacheEntry{Ipv4ToText(resolved), now});
  }
  address->sin_addr.s_addr = resolved;
  return true;
}
