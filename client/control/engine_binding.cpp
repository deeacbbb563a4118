/*
 * Loads the engine and proxy libraries from the program folder at run time and calls them through
 * one process-wide table of function pointers. BindEngine fills the table; the wrappers in `bound`
 * read their entry on each call, convert the arguments and forward them. Until an entry is filled
 * its wrapper does nothing, or returns 0 where it has a result, so BindEngine has to run before
 * the calls take effect. A zero from a wrapper can therefore also mean that nothing was bound.
 */
#include "control/engine_binding.h"

#include <dlfcn.h>

#include <atomic>
#include <string>

#include "common/debug_output.h"
#include "links/links.h"
#include "sysproxy/sysproxy.h"

namespace quorvex {
namespace {

// One entry of the table: written by the binding thread, read by connect workers and the
// window thread; atomic so that a second binding while a worker reads is no data race.
template <typename Function>
class Entry {
 public:
  // Acquire pairs with the release in Set: a thread that reads a non-null pointer also sees
  // everything the binding thread did before storing it, the loading of the library included.
  Function Get() const { return function_.load(std::memory_order_acquire); }
  void Set(Function function) { function_.store(function, std::memory_order_release); }

 private:
  std::atomic<Function> function_{nullptr};
};

// decltype only takes the types from the library headers and does not use the functions, so these
// entries create no link-time dependency, yet a changed signature shows up at compile time in the
// wrappers.
struct CEngineBinding {
  Entry<decltype(&::InitializeSS)> initialize;
  Entry<decltype(&::StartLocalSocksService)> start_socks;
  Entry<decltype(&::GetLocalSocksServicePort)> socks_port;
  Entry<decltype(&::SetSSServer)> set_server;
  Entry<decltype(&::StopLocalSocksService)> stop_socks;
  Entry<decltype(&::IsLocalSocksServiceStarted)> socks_started;
  // Read by the command-line client and the tray: counters and capabilities.
  Entry<decltype(&::IsChaCha20Disabled)> chacha20_disabled;
  Entry<decltype(&::GetUploadTraffic)> upload;
  Entry<decltype(&::GetDownloadTraffic)> download;
  Entry<decltype(&::GetConnectionCount)> connections;
  Entry<decltype(&::GetLatency)> latency;
  // Whole-machine mode hands the engine a route manager for its suspicious-address registry.
  Entry<decltype(&::SetRouteMgrObj)> route_manager;
  Entry<decltype(&::ClearSuspiciousConnection)> clear_suspicious;
  // Optional: without it, whole-machine mode relays through the SOCKS service instead.
  Entry<decltype(&::RelayRedirectedConnection)> relay_redirected;

  Entry<decltype(&::start_privoxy)> start_proxy;
  Entry<decltype(&::ChangeSystemProxy)> change_proxy;
  Entry<decltype(&::stop_proxy)> stop_proxy;
  std::atomic<bool> engine_bound{false};
};

// Process-wide and never destroyed: detached workers may still call through it at exit.
CEngineBinding& Table() {
  // The initialisation of a function-local static is thread-safe, so two threads that arrive first
  // together still share one table.
  static CEngineBinding* table = new CEngineBinding();
  return *table;
}

void* LoadLibrary(const std::string& path) {
  // Libraries are never unloaded: threads of the engine and the proxy child outlive any
  // single caller.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) DebugOutput(std::string("cannot load ") + path + ": " + dlerror() + "\n");
  return module;
}

template <typename Function>
bool Resolve(void* module, const char* name, Entry<Function>& entry) {
  // dlsym returns an untyped address; the cast trusts that the exported symbol has the signature
  // declared in the header, which nothing checks at run time.
  auto function = reinterpret_cast<Function>(dlsym(module, name));
  if (function == nullptr) {
    DebugOutput(std::string("missing function ") + name + "\n");
    return false;
  }
  // Reached only for a symbol that was found: a failed lookup leaves the entry as it was, so a
  // pointer from an earlier binding is not overwritten with null.
  entry.Set(function);
  return true;
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    char32_t code = 0xFFFD;
    // The high bits of the lead byte give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
    // byte that cannot start a sequence counts as one and keeps the replacement character U+FFFD.
    size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text must not be read past it; its lead byte becomes
    // U+FFFD and the loop goes on with the next byte.
    if (i + length > text.size()) length = 1;
    if (length == 1 && lead < 0x80) {
      code = lead;
    } else if (length > 1) {
      // The mask strips the length bits, and each following byte adds six bits. For C3 A9: 0xC3 &
      // 0x1F is 3, then (3 << 6) | 0x29 gives 0xE9.
      code = lead & (0x7F >> length);
      for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    // Code points above 0xFFFF need a surrogate pair. U+1F600 less 0x10000 is 0xF600: the upper
    // bits 0x3D give D83D, the lower ten bits 0x200 give DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return out;
}

}  // namespace

bool BindEngine(const std::string& program_dir) {
  CEngineBinding& table = Table();
  // A library that cannot be loaded is only logged and its entries stay as they are; the result is
  // false only when a loaded library lacks a required function. A true result thus does not prove
  // that the engine is there: EngineBound tells that.
  if (void* links = LoadLibrary(program_dir + "liblinks.so")) {
    if (!Resolve(links, "InitializeSS", table.initialize) ||
        !Resolve(links, "StartLocalSocksService", table.start_socks) ||
        !Resolve(links, "GetLocalSocksServicePort", table.socks_port) ||
        !Resolve(links, "SetSSServer", table.set_server) ||
        !Resolve(links, "StopLocalSocksService", table.stop_socks) ||
        !Resolve(links, "IsLocalSocksServiceStarted", table.socks_started) ||
        !Resolve(links, "IsChaCha20Disabled", table.chacha20_disabled) ||
        !Resolve(links, "GetUploadTraffic", table.upload) || !Resolve(links, "GetDownloadTraffic", table.download) ||
        !Resolve(links, "GetConnectionCount", table.connections) || !Resolve(links, "GetLatency", table.latency) ||
        !Resolve(links, "SetRouteMgrObj", table.route_manager) ||
        !Resolve(links, "ClearSuspiciousConnection", table.clear_suspicious))
      return false;
    // Set directly instead of through Resolve, because a missing symbol is acceptable here: the
    // entry becomes null, without a message or a failed binding.
    table.relay_redirected.Set(
        reinterpret_cast<decltype(&::RelayRedirectedConnection)>(dlsym(links, "RelayRedirectedConnection")));
    // Stored after the required engine entries are filled, so a thread that sees true finds them
    // all set. The proxy libraries below have no influence on it.
    table.engine_bound.store(true);
  }
  if (void* proxy = LoadLibrary(program_dir + "libsysproxy.so")) {
    if (!Resolve(proxy, "start_privoxy", table.start_proxy) || !Resolve(proxy, "ChangeSystemProxy", table.change_proxy))
      return false;
  }
  if (void* stop = LoadLibrary(program_dir + "libsysproxy-stop.so")) {
    if (!Resolve(stop, "stop_proxy", table.stop_proxy)) return false;
  }
  return true;
}

bool EngineBound() { return Table().engine_bound.load(); }

namespace bound {

int32_t InitializeSS(const std::string& program_dir) {
  auto function = Table().initialize.Get();
  // The UTF-16 copy is a temporary that lives until the end of this statement, so its pointer is
  // valid only during the call.
  return function ? function(Utf8ToUtf16(program_dir).c_str()) : 0;
}

int32_t StartLocalSocksService(int32_t port) {
  auto function = Table().start_socks.Get();
  return function ? function(nullptr, nullptr, port) : 0;
}

int32_t GetLocalSocksServicePort() {
  auto function = Table().socks_port.Get();
  return function ? function() : 0;
}

void SetSSServer(const std::string& host, uint16_t port, const std::string& password, const std::string& method,
                 const std::string& protocol, const std::string& protocol_param, const std::string& obfs,
                 const std::string& obfs_param) {
  if (auto function = Table().set_server.Get())
    function(host.c_str(), port, password.c_str(), method.c_str(), protocol.c_str(), protocol_param.c_str(),
             obfs.c_str(), obfs_param.c_str(), 0, 1);
}

void StopLocalSocksService() {
  if (auto function = Table().stop_socks.Get()) function();
}

int32_t IsChaCha20Disabled() {
  auto function = Table().chacha20_disabled.Get();
  return function ? function() : 0;
}

uint32_t GetUploadTraffic() {
  auto function = Table().upload.Get();
  // The cast reduces the result modulo 2^32, so a caller must not take it for an unbounded total.
  return function ? static_cast<uint32_t>(function()) : 0;
}

uint32_t GetDownloadTraffic() {
  auto function = Table().download.Get();
  return function ? static_cast<uint32_t>(function()) : 0;
}

uint64_t GetConnectionCount() {
  auto function = Table().connections.Get();
  return function ? function() : 0;
}

int32_t GetLatency() {
  auto function = Table().latency.Get();
  return function ? function() : 0;
}

void SetRouteMgrObj(CRouteMgr* routes) {
  if (auto function = Table().route_manager.Get()) function(routes);
}

void ClearSuspiciousConnection() {
  if (auto function = Table().clear_suspicious.Get()) function();
}

// Ask this before handing over a socket: without the symbol, RelayRedirectedConnection returns
// without touching the socket and gives no sign of it.
bool CanRelayRedirectedConnections() { return Table().relay_redirected.Get() != nullptr; }

void RelayRedirectedConnection(int socket, uint32_t ipv4, uint16_t port) {
  if (auto function = Table().relay_redirected.Get()) function(socket, ipv4, port);
}

int start_privoxy(int socks_port, int listen_port, const std::string& pac_path) {
  auto function = Table().start_proxy.Get();
  // Both addresses are fixed to loopback; only the two ports and the PAC path come from the
  // caller.
  return function ? function(5, "127.0.0.1", socks_port, "", "", "127.0.0.1", listen_port, pac_path.c_str()) : 0;
}

int ChangeSystemProxy(int mode) {
  auto function = Table().change_proxy.Get();
  return function ? function(mode) : 0;
}

void stop_proxy() {
  if (auto function = Table().stop_proxy.Get()) function();
}

}  // namespace bound
}  // namespace quorvex
