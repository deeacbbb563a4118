#pragma once
// liblinks: the tunnel engine. One local SOCKS 4/4a/5 service on 127.0.0.1 that relays
// every connection to one configured ShadowsocksR server. The client loads this library
// at run time and calls these functions by name; strings are copied by the engine and
// stay owned by the caller. Operations return 1 for success and 0 for failure.

#include <stdint.h>

#if defined(_WIN32)
#define LINKS_API __declspec(dllexport)
#else
#define LINKS_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Set-up and service control.
LINKS_API int32_t InitializeSS(const char16_t* folder);  // 0 first init, 1 again, -1 crypto failed
LINKS_API int32_t InitializeSSA(const char* folder);     // folder in the locale's character set
LINKS_API int32_t StartLocalSocksService(const char* firstText, const char* secondText, int32_t port);
LINKS_API void StopLocalSocksService(void);
LINKS_API int32_t GetLocalSocksServicePort(void);
LINKS_API int32_t IsLocalSocksServiceStarted(void);
LINKS_API void EnableSSEngine(void);
LINKS_API void DisableSSEngine(void);

// Server settings: host, password and method are required and the port must be non-zero,
// otherwise the call does nothing. Null plug-in names and parameters are stored as "".
LINKS_API void SetSSServer(const char* host, uint16_t port, const char* password, const char* method,
                           const char* protocol, const char* protocolParam, const char* obfs, const char* obfsParam,
                           uint16_t reservedNumber, uint8_t reservedFlag);

// Statistics.
LINKS_API int32_t GetUploadTraffic(void);
LINKS_API int32_t GetDownloadTraffic(void);
LINKS_API int32_t GetLatency(void);
LINKS_API int32_t GetSpeed(void);
LINKS_API int32_t GetFailureRate(void);
LINKS_API uint64_t GetConnectionCount(void);

// Other.
LINKS_API int32_t IsChaCha20Disabled(void);
LINKS_API void SetRegenerateIVForSSUDP(int32_t on);
LINKS_API void* SetRouteMgrObj(void* routeManager);
LINKS_API void PushSuspiciousConnection(const char* ipv4);
LINKS_API int32_t IsSuspiciousIPAdded(const char* ipv4);
LINKS_API void ClearSuspiciousConnection(void);
LINKS_API int32_t ParseQRCode(int32_t a, int32_t b, int32_t c);

#ifdef __cplusplus
}
#endif

// ---------------------------------------------------------------------------------------
// Route manager record for hosts that route the machine's traffic into the tunnel (for
// example through a TUN/TAP forwarder). The host hands a pointer to it to SetRouteMgrObj
// and keeps it alive while the library may use it. For every suspicious address pushed,
// the engine adds a host route through the primary gateway and records the row in
// `routeTable`; the host owns the entries and rows (release rows with `delete`) and
// removes the routes when it wants them gone. The record holds C++ members, so only C++
// hosts can supply it.
// ---------------------------------------------------------------------------------------
#ifdef __cplusplus
#include <map>
#include <mutex>
#include <string>

// One IPv4 route row, fields in the order of the classic IP forwarding row. Addresses and
// the mask are in network byte order.
struct CRouteRow {
  uint32_t destination;
  uint32_t mask;
  uint32_t policy;
  uint32_t nextHop;
  uint32_t interfaceIndex;  // Linux interface index
  uint32_t type;            // 3 direct (gateway on-link), 4 indirect
  uint32_t protocol;        // 3 network management
  uint32_t age;
  uint32_t nextHopAS;
  uint32_t metric1;
  uint32_t metric2;  // metrics 2 to 5: 0xFFFFFFFF, no metric
  uint32_t metric3;
  uint32_t metric4;
  uint32_t metric5;
};

struct CRouteMgr {
  uint32_t reserved;                 // not used by the engine
  uint32_t usable;                   // non-zero: routes may be added
  uint32_t primaryGatewayOnLink;     // non-zero: routes through it are direct (type 3)
  uint32_t secondaryGatewayOnLink;   // not used by the engine
  std::string primaryGateway;        // dotted IPv4 next hop
  std::string secondaryGateway;      // not used by the engine
  uint32_t primaryInterfaceIndex;    // interface of the added routes
  uint32_t secondaryInterfaceIndex;  // not used by the engine
  uint32_t primaryMetric;            // added routes get this value + 1
  uint32_t secondaryMetric;          // not used by the engine
  // Key: address text directly followed by mask text ("203.0.113.5255.255.255.255").
  std::map<std::string, CRouteRow*> routeTable;
  std::mutex routeTableLock;  // guards routeTable
};
#endif  // __cplusplus
