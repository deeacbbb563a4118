// C exports of libsysproxy.so, looked up by name by the client.

#include <glib.h>

#include <filesystem>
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
constexpr int kDefaultListenPort = 1881;
constexpr const char* kDefaultListenHost = "127.0.0.1";

std::string Text(const char* value) { return value != nullptr ? value : ""; }

bool ReadFile(const std::string& path, std::string& text) { return ReadFileBytes(path, text); }

// The PAC file the desktop gets: the shipped one names 127.0.0.1:1881, so any other listener
// gets a copy with its own address in the run's private folder.
std::string PacFileFor(const RunningProxy& proxy) {
  if (proxy.pac_path.empty()) return "";
  std::error_code error;
  std::filesystem::path pac = std::filesystem::absolute(proxy.pac_path, error);
  std::string text;
  if (error || !ReadFile(pac.string(), text)) return "";
  if (proxy.listen_port == kDefaultListenPort && proxy.listen_host == kDefaultListenHost) return pac.string();
  std::string copy = proxy.folder + "/" + pac.filename().string();
  std::ofstream file(copy, std::ios::binary | std::ios::trunc);
  file << PacForListener(text, proxy.listen_host, proxy.listen_port);
  file.close();
  return file.fail() ? "" : copy;
}

std::string FileUrl(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string url = uri != nullptr ? uri : "";
  g_free(uri);
  return url;
}

bool PointDesktopAt(const RunningProxy& proxy, int mode) {
  std::unique_ptr<CDesktopProxy> desktop = CreateDesktopProxy();
  DesktopProxySettings settings;
  if (!desktop->Read(settings)) return false;
  if (mode == kManualMode) {
    settings.mode = "manual";
    settings.http = ProxyEndpoint{proxy.listen_host, proxy.listen_port};
    settings.https = settings.http;
  } else {
    std::string pac = PacFileFor(proxy);
    std::string url = pac.empty() ? "" : FileUrl(pac);
    if (url.empty()) return false;
    settings.mode = "auto";
    settings.autoconfig_url = url;
  }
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
