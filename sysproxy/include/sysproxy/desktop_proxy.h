#pragma once
// The desktop's proxy settings behind one narrow interface, so that another desktop (or a
// fake in tests) can stand beside GNOME's. Used by the system-proxy component to switch the
// settings and by the client to save the user's own settings before a connect and put them
// back exactly after it.

#include <map>
#include <memory>
#include <optional>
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
  // Plasma's own copy (kioslaverc, group "Proxy Settings"): the keys of kKioProxyKeys that are
  // present, with their raw text. Unset when the desktop is not Plasma or the record predates
  // it: then kioslaverc is neither read nor written.
  std::optional<std::map<std::string, std::string>> kio;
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
  // False on a desktop whose proxy settings Quorvex does not switch (neither GNOME's family
  // nor Plasma): there Read and Write fail, and the user points programs at the proxy.
  virtual bool Managed() const { return true; }
};

// The kioslaverc keys a connect changes and a restore puts back.
inline constexpr const char* kKioProxyKeys[] = {"ProxyType", "httpProxy", "httpsProxy", "Proxy Config Script",
                                                "NoProxyFor"};

// The kioslaverc values that point Plasma at the same proxy as the GSettings fields of
// `settings` ("manual" or "auto"; anything else turns the proxy off).
std::map<std::string, std::string> KioValuesFor(const DesktopProxySettings& settings);

// The proxy settings of the running desktop, told by XDG_CURRENT_DESKTOP: GNOME's
// org.gnome.system.proxy through GIO GSettings (any backend GIO picks, keyfile in tests
// through GSETTINGS_BACKEND=keyfile) on GNOME's family and where the variable is unset; on
// Plasma GSettings too (Firefox reads only those) and $XDG_CONFIG_HOME/kioslaverc; on other
// desktops none (Managed() false).
std::unique_ptr<CDesktopProxy> CreateDesktopProxy();

// The settings as one text and back, for the file that keeps the user's own settings while
// a tunnel is up. Parse returns false, leaving `settings` as it was, for a text that is not
// such a record.
std::string SerializeProxySettings(const DesktopProxySettings& settings);
bool ParseProxySettings(const std::string& text, DesktopProxySettings& settings);

}  // namespace quorvex
