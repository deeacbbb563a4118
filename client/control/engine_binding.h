#pragma once
// The engine (liblinks.so) and the system-proxy component (libsysproxy.so,
// libsysproxy-stop.so) are not linked: they are loaded at run time from the program's own
// folder, so that the updater can replace them file by file. Their functions are reached
// through one process-wide table; every call goes through a guard that does nothing (and
// yields 0) while its entry is empty, so a missing library turns into a failed connect
// instead of a crash.

#include <cstdint>
#include <string>

struct CRouteMgr;

namespace quorvex {

// Loads the three libraries from `program_dir` (with a trailing "/") and fills the table:
// the engine's functions first, then start_privoxy and ChangeSystemProxy, then stop_proxy.
// A library that does not load is passed over (its entries stay empty); a loaded library
// without one of its functions ends the binding with false, leaving the entries found so far
// usable. Loading again (a second sign-in) fills the table with the same addresses.
bool BindEngine(const std::string& program_dir);

// True once liblinks.so is bound (all its entries found).
bool EngineBound();

// Guarded calls, in the engine's own terms.
namespace bound {
int32_t InitializeSS(const std::string& program_dir);
int32_t StartLocalSocksService(int32_t port);
int32_t GetLocalSocksServicePort();
void SetSSServer(const std::string& host, uint16_t port, const std::string& password, const std::string& method,
                 const std::string& protocol, const std::string& protocol_param, const std::string& obfs,
                 const std::string& obfs_param);
void StopLocalSocksService();
int32_t IsChaCha20Disabled();
// Totals of the engine's relays (low 32 bits, as the engine keeps them for its callers).
uint32_t GetUploadTraffic();
uint32_t GetDownloadTraffic();
uint64_t GetConnectionCount();
int32_t GetLatency();
// The route manager of the suspicious-address registry (null: none); the engine keeps the
// pointer, so `routes` must live as long as the library may push.
void SetRouteMgrObj(CRouteMgr* routes);
void ClearSuspiciousConnection();
// Whether this engine relays a redirected connection itself (an older one does not).
bool CanRelayRedirectedConnections();
// Relays an accepted connection meant for ipv4:port (network order) on this thread until
// it ends (at once when the engine does not take it); the socket stays the caller's.
void RelayRedirectedConnection(int socket, uint32_t ipv4, uint16_t port);

int start_privoxy(int socks_port, int listen_port, const std::string& pac_path);
int ChangeSystemProxy(int mode);
void stop_proxy();
}  // namespace bound

}  // namespace quorvex
