// The engine's exported C interface.

#include <iconv.h>
#include <langinfo.h>
#include <sodium.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/engine_alloc.h"
#include "core/engine_state.h"
#include "core/suspicious_registry.h"
#include "crypto/cryptor.h"
#include "links/links.h"
#include "net/connection_threads.h"
#include "net/listener.h"
#include "platform/platform_ports.h"
#include "platform/platform_socket.h"

namespace {
constexpr size_t kMaxFolderLength = 999;
constexpr size_t kConversionBufferUnits = 2048;
constexpr uint16_t kFirstCandidatePort = 16666;
constexpr int kCandidatePorts = 100;
constexpr auto kStopPause = std::chrono::milliseconds(1000);
constexpr auto kDisablePause = std::chrono::milliseconds(500);

std::string CopyOrEmpty(const char* text) { return text ? std::string(text) : std::string(); }

// Converts text in `from` to UTF-16; false when it does not convert.
bool ToUtf16(const char* text, const char* from, char16_t* out, size_t outUnits) {
  // iconv_open takes the target encoding first. Naming the byte order keeps iconv from writing a
  // byte order mark.
  iconv_t converter = iconv_open("UTF-16LE", from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  char* input = const_cast<char*>(text);
  size_t inputLeft = std::strlen(text);
  char* output = reinterpret_cast<char*>(out);
  // One unit is held back for the terminator: 2048 units leave 4094 bytes for text.
  size_t outputLeft = (outUnits - 1) * sizeof(char16_t);
  // iconv moves output past what it wrote, which is where the terminator goes. Text that does not
  // fit makes it fail, so a long path is refused rather than cut.
  size_t result = iconv(converter, &input, &inputLeft, &output, &outputLeft);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1)) return false;
  *reinterpret_cast<char16_t*>(output) = u'\0';
  return true;
}
}  // namespace

extern "C" {

// Returns 0 when this call initialised libsodium, 1 when it was already initialised and -1 on
// failure. A null folder leaves the stored one unchanged.
int32_t InitializeSS(const char16_t* folder) {
  EngineState& engine = Engine();
  if (folder) {
    std::u16string copy(folder);
    // The limit counts UTF-16 units, not characters.
    if (copy.size() > kMaxFolderLength) copy.resize(kMaxFolderLength);
    engine.workingFolder = copy;
  }
  RaiseDescriptorLimit();
  int result = sodium_init();
  if (result < 0) {
    // Two flags are set: the engine's own, which IsChaCha20Disabled reports, and the one that
    // makes CreateCryptor return nullptr for the ChaCha20 methods.
    engine.chacha20Disabled.store(true);
    SetChaCha20Available(false);
    return -1;
  }
  return result == 0 ? 0 : 1;
}

int32_t InitializeSSA(const char* folder) {
  // One static buffer, as the interface promises: not reentrant.
  static char16_t converted[kConversionBufferUnits];
  // Clears the result of an earlier call. A null folder or a failed conversion therefore reaches
  // InitializeSS as an empty string, which replaces the stored folder, whereas a null would keep
  // it.
  converted[0] = u'\0';
  if (folder && !ToUtf16(folder, nl_langinfo(CODESET), converted, kConversionBufferUnits)) {
    // Outside a UTF-8 locale (or in the C locale) a path is still usually UTF-8.
    if (!ToUtf16(folder, "UTF-8", converted, kConversionBufferUnits)) converted[0] = u'\0';
  }
  return InitializeSS(converted);
}

// Returns 1 once the listener is open and 0 on failure. Port 0 asks for a search that starts at
// 16666 with 100 candidates. A null text keeps the value from an earlier call.
int32_t StartLocalSocksService(const char* firstText, const char* secondText, int32_t port) {
  EngineState& engine = Engine();
  auto localPort = static_cast<uint16_t>(port);
  if (port == 0) {
    localPort = FindFreeLocalPort(kFirstCandidatePort, kCandidatePorts);
    if (localPort == 0) return 0;
  }
  engine.service.localPort.store(localPort);
  if (firstText) engine.service.firstText = firstText;
  if (secondText) engine.service.secondText = secondText;
  EngineHeapCreate();
  RaiseDescriptorLimit();
  uint16_t bound = 0;
  if (!Listener().Open(localPort, &bound)) return 0;
  // Replaces the requested port with the one the listener reports, so GetLocalSocksServicePort
  // gives the port in use.
  engine.service.localPort.store(bound);
  // Set after Open succeeds, so a failed start does not turn the engine on.
  engine.running.store(1);
  return 1;
}

void StopLocalSocksService(void) {
  // The flag drops before the listener closes. The one-second pause blocks the caller, and is
  // skipped when Close returns false.
  Engine().running.store(0);
  if (Listener().Close()) std::this_thread::sleep_for(kStopPause);
}

// The last port stored; stopping the service does not reset it.
int32_t GetLocalSocksServicePort(void) { return Engine().service.localPort.load(); }

// Asks the listener, not the running flag, so EnableSSEngine alone does not make this 1.
int32_t IsLocalSocksServiceStarted(void) { return Listener().IsOpen() ? 1 : 0; }

int32_t RelayRedirectedConnection(int32_t socket, uint32_t ipv4, uint16_t port) {
  if (socket < 0 || ipv4 == 0 || port == 0) return 0;
  return ServeAddressedConnection(socket, ipv4, port) ? 1 : 0;
}

void EnableSSEngine(void) { Engine().running.store(1); }

// Clears the same flag as StopLocalSocksService but makes no call to close the listener, so
// EnableSSEngine can set it again without a new start. The caller is blocked for half a second.
void DisableSSEngine(void) {
  Engine().running.store(0);
  std::this_thread::sleep_for(kDisablePause);
}

void SetSSServer(const char* host, uint16_t port, const char* password, const char* method, const char* protocol,
                 const char* protocolParam, const char* obfs, const char* obfsParam, uint16_t reservedNumber,
                 uint8_t reservedFlag) {
  // Host, port, password and method are required; without one of them the call returns silently
  // and the previous node settings stay. The protocol and obfs texts may be null and become empty.
  if (!host || port == 0 || !password || !method) return;
  NodeSettings settings;
  settings.type = kNodeTypeShadowsocksR;
  settings.host = host;
  settings.port = port;
  settings.password = password;
  settings.method = method;
  settings.protocol = CopyOrEmpty(protocol);
  settings.protocolParam = CopyOrEmpty(protocolParam);
  settings.obfs = CopyOrEmpty(obfs);
  settings.obfsParam = CopyOrEmpty(obfsParam);
  settings.reservedNumber = reservedNumber;
  settings.reservedFlag = reservedFlag;
  Engine().node.SetSettings(settings);
}

// The totals are whole byte counts; the interface hands out their low 32 bits.
int32_t GetUploadTraffic(void) { return static_cast<int32_t>(static_cast<uint32_t>(Engine().node.Upload())); }
// A total of 3 GiB (3221225472) comes out as -1073741824, so callers should read the result as
// unsigned. At 4 GiB it starts again from 0.
int32_t GetDownloadTraffic(void) { return static_cast<int32_t>(static_cast<uint32_t>(Engine().node.Download())); }
int32_t GetLatency(void) { return Engine().node.Latency(); }
int32_t GetSpeed(void) { return Engine().node.Speed(); }
int32_t GetFailureRate(void) { return Engine().node.FailureRate(); }
uint64_t GetConnectionCount(void) { return Engine().connectionCount.load(); }

int32_t IsChaCha20Disabled(void) { return Engine().chacha20Disabled.load() ? 1 : 0; }

void SetRegenerateIVForSSUDP(int32_t on) { Engine().service.regenerateUdpIV.store(on); }

// Stores the pointer and hands the same one back; a null makes IsSuspiciousIPAdded answer as if no
// manager were set.
void* SetRouteMgrObj(void* routeManager) {
  Engine().routeManager.store(routeManager);
  return routeManager;
}

void PushSuspiciousConnection(const char* ipv4) {
  if (ipv4) PushSuspiciousAddress(ipv4);
}

int32_t IsSuspiciousIPAdded(const char* ipv4) {
  // Without a route manager every address counts as added, even a null one. With one set, null
  // gives 0.
  if (!Engine().routeManager.load()) return 1;
  return ipv4 ? IsSuspiciousAddressAdded(ipv4) : 0;
}

void ClearSuspiciousConnection(void) { ClearSuspiciousAddresses(); }

int32_t ParseQRCode(int32_t, int32_t, int32_t) { return 0; }

}  // extern "C"
