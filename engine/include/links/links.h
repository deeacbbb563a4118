#pragma once
// liblinks: the tunnel engine. One local SOCKS 4/4a/5 service on 127.0.0.1 that relays
// every connection to one configured ShadowsocksR server. The client loads this library
// at run time and calls these functions by name; strings are copied by the engine and
// stay owned by the caller. Operations return 1 for success and 0 for failure.

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>  // char16_t
#endif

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

// Relays one accepted TCP connection whose program meant to reach ipv4:port (both in
// network order; a machine-wide redirect keeps that destination) through the server, as if
// the program had asked the SOCKS service for it, but without a SOCKS exchange or a second
// local connection. Runs on the calling thread until the connection ends; the socket stays
// the caller's, open, and a shutdown of it by another thread ends the relay. 0, with
// nothing done, when the engine does not run, no server is set or an argument is invalid.
LINKS_API int32_t RelayRedirectedConnection(int32_t socket, uint32_t ipv4, uint16_t port);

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
// routeManager: a CRouteMgr (links/route_manager.h) that C++ hosts keep alive, or null.
LINKS_API void* SetRouteMgrObj(void* routeManager);
LINKS_API void PushSuspiciousConnection(const char* ipv4);
LINKS_API int32_t IsSuspiciousIPAdded(const char* ipv4);
LINKS_API void ClearSuspiciousConnection(void);
LINKS_API int32_t ParseQRCode(int32_t a, int32_t b, int32_t c);

#ifdef __cplusplus
}
#endif
