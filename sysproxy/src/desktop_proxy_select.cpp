// Which desktop's proxy settings a connect switches, told by XDG_CURRENT_DESKTOP (a list of
// names separated by colons, e.g. "ubuntu:GNOME" or "KDE").

#include <strings.h>

#include <cstdlib>
#include <sstream>

#include "desktop_proxies.h"

namespace quorvex {
namespace {

enum class DesktopKind { kGnome, kPlasma, kUnmanaged };

// Desktops whose settings panels and programs use org.gnome.system.proxy.
constexpr const char* kGsettingsDesktops[] = {"GNOME", "GNOME-Flashback", "GNOME-Classic", "Unity",
                                              "Cinnamon", "X-Cinnamon", "Budgie", "Pantheon"};

DesktopKind CurrentDesktop() {
  const char* variable = std::getenv("XDG_CURRENT_DESKTOP");
  // Unset outside a graphical session (ssh, a service, the test suites): GNOME's programs
  // still read GSettings there, as before Plasma was known.
  if (variable == nullptr || variable[0] == '\0') return DesktopKind::kGnome;
  std::istringstream names(variable);
  std::string name;
  bool gnome = false;
  while (std::getline(names, name, ':')) {
    if (strcasecmp(name.c_str(), "KDE") == 0) return DesktopKind::kPlasma;
    for (const char* known : kGsettingsDesktops) gnome = gnome || strcasecmp(name.c_str(), known) == 0;
  }
  return gnome ? DesktopKind::kGnome : DesktopKind::kUnmanaged;
}

// Plasma: GSettings for Firefox and GTK programs, kioslaverc for KDE's own.
class CPlasmaDesktopProxy final : public CDesktopProxy {
 public:
  bool Read(DesktopProxySettings& settings) override {
    DesktopProxySettings read;
    std::map<std::string, std::string> kio;
    if (!gsettings_->Read(read) || !ReadKioProxyValues(kio)) return false;
    read.kio = std::move(kio);
    settings = std::move(read);
    return true;
  }

  bool Write(const DesktopProxySettings& settings) override {
    if (!gsettings_->Write(settings)) return false;
    return !settings.kio || WriteKioProxyValues(*settings.kio);
  }

 private:
  std::unique_ptr<CDesktopProxy> gsettings_ = CreateGsettingsDesktopProxy();
};

class CUnmanagedDesktopProxy final : public CDesktopProxy {
 public:
  bool Read(DesktopProxySettings&) override { return false; }
  bool Write(const DesktopProxySettings&) override { return false; }
  bool Managed() const override { return false; }
};

std::string KioProxyAddress(const ProxyEndpoint& endpoint) {
  if (endpoint.host.empty()) return "";
  const bool ipv6 = endpoint.host.find(':') != std::string::npos && endpoint.host.front() != '[';
  // KIO's form: scheme and host, a space, the port.
  return "http://" + (ipv6 ? "[" + endpoint.host + "]" : endpoint.host) + " " + std::to_string(endpoint.port);
}

}  // namespace

std::map<std::string, std::string> KioValuesFor(const DesktopProxySettings& settings) {
  std::string no_proxy;
  for (const std::string& host : settings.ignore_hosts) no_proxy += (no_proxy.empty() ? "" : ",") + host;
  const char* type = settings.mode == "manual" ? "1" : settings.mode == "auto" ? "2" : "0";
  return {{"ProxyType", type},
          {"httpProxy", KioProxyAddress(settings.http)},
          {"httpsProxy", KioProxyAddress(settings.https)},
          {"Proxy Config Script", settings.autoconfig_url},
          {"NoProxyFor", no_proxy}};
}

std::unique_ptr<CDesktopProxy> CreateDesktopProxy() {
  switch (CurrentDesktop()) {
    case DesktopKind::kPlasma:
      return std::make_unique<CPlasmaDesktopProxy>();
    case DesktopKind::kUnmanaged:
      return std::make_unique<CUnmanagedDesktopProxy>();
    case DesktopKind::kGnome:
      break;
  }
  return CreateGsettingsDesktopProxy();
}

}  // namespace quorvex
