#pragma once
// The desktop's proxy settings behind one narrow interface, so that another desktop (or a
// fake in tests) can stand beside GNOME's. Used by the system-proxy component to switch the
// settings and by the client to save the user's own settings before a connect and put them
// back exactly after it.

#include <memory>
#include <string>
#include <vector>

namespace quorvex {

struct ProxyEndpoint {
  std::string host;
  int port = 0;
  bool operator==(const ProxyEndpoint&) const = default;
};

struct DesktopProxySettings {
  std::string mode = "none";  // "none", "manual" or "auto"
  std::string autoconfig_url;
  std::vector<std::string> ignore_hosts;
  ProxyEndpoint http, https, ftp, socks;
  bool operator==(const DesktopProxySettings&) const = default;
};

class CDesktopProxy {
 public:
  virtual ~CDesktopProxy() = default;
  // False when the desktop has no proxy settings to read or write (no schema installed).
  // Write refuses a record the desktop cannot hold (unknown mode, port out of 0..65535) as a
  // whole, and returns once other programs can see the new settings.
  virtual bool Read(DesktopProxySettings& settings) = 0;
  virtual bool Write(const DesktopProxySettings& settings) = 0;
};

// GNOME's org.gnome.system.proxy through GIO GSettings (any backend GIO picks, keyfile in
// tests through GSETTINGS_BACKEND=keyfile).
std::unique_ptr<CDesktopProxy> CreateDesktopProxy();

// The settings as one text and back, for the file that keeps the user's own settings while
// a tunnel is up. Parse returns false, leaving `settings` as it was, for a text that is not
// such a record.
std::string SerializeProxySettings(const DesktopProxySettings& settings);
bool ParseProxySettings(const std::string& text, DesktopProxySettings& settings);

}  // namespace quorvex
