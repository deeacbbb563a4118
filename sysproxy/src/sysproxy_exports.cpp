// C exports of libsysproxy.so, looked up by name by the client.

#include <fstream>
#include <iterator>

#include "common/files.h"
#include "proxy_runner.h"
#include "sysproxy/desktop_proxy.h"
#include "sysproxy/sysproxy.h"

namespace quorvex::sysproxy {
namespace {

constexpr int kManualMode = 0;
constexpr int kAutoMode = 1;

std::string Text(const char* value) { return value != nullptr ? value : ""; }

bool ReadFile(const std::string& path, std::string& text) { return ReadFileBytes(path, text); }

// The PAC text the desktop gets, naming the running proxy (the shipped file names
// 127.0.0.1:1881). "" when there is no PAC file to read.
std::string PacText(const RunningProxy& proxy) {
  std::string text;
  if (proxy.pac_path.empty() || !ReadFile(proxy.pac_path, text)) return "";
  return PacForListener(text, proxy.listen_host, proxy.listen_port);
}

bool PointDesktopAt(const RunningProxy& proxy, int mode) {
  std::unique_ptr<CDesktopProxy> desktop = CreateDesktopProxy();
  // Such a desktop's programs are pointed at the proxy by the user; the client says so.
  if (!desktop->Managed()) return true;
  DesktopProxySettings settings;
  if (!desktop->Read(settings)) return false;
  if (mode == kManualMode) {
    settings.mode = "manual";
    settings.http = ProxyEndpoint{proxy.listen_host, proxy.listen_port};
    settings.https = settings.http;
  } else {
    std::string pac = PacText(proxy);
    std::string url = pac.empty() ? "" : ServePac(pac);
    if (url.empty()) return false;
    settings.mode = "auto";
    settings.autoconfig_url = url;
  }
  if (settings.kio) settings.kio = KioValuesFor(settings);
  return desktop->Write(settings);
}

}  // namespace
}  // namespace quorvex::sysproxy

extern "C" __attribute__((visibility("default"))) int start_privoxy(int socks_version, const char* socks_host,
                                                                    int socks_port, const char* socks_user,
                                                                    const char* socks_password, const char* listen_host,
                                                                    int listen_port, const char* pac_path) {
  using namespace quorvex::sysproxy;
  ProxyRequest request;
  request.socks_version = socks_version;
  request.socks_host = Text(socks_host);
  request.socks_port = socks_port;
  request.socks_user = Text(socks_user);
  request.socks_password = Text(socks_password);
  request.listen_host = Text(listen_host);
  request.listen_port = listen_port;
  request.pac_path = Text(pac_path);
  return StartProxy(request) ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) int ChangeSystemProxy(int mode) {
  using namespace quorvex::sysproxy;
  if (mode != kManualMode && mode != kAutoMode) return 0;
  // Without a running proxy the desktop would be pointed at a dead port.
  RunningProxy proxy;
  if (!CurrentProxy(proxy)) return 0;
  return PointDesktopAt(proxy, mode) ? 1 : 0;
}
