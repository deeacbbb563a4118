#pragma once
// The desktop proxy settings as a value in memory, for tests of the code that saves and
// restores them.

#include "sysproxy/desktop_proxy.h"

namespace quorvex::test {

class FakeDesktopProxy : public CDesktopProxy {
 public:
  bool Read(DesktopProxySettings& settings) override {
    if (!available) return false;
    settings = current;
    return true;
  }
  bool Write(const DesktopProxySettings& settings) override {
    if (!available) return false;
    current = settings;
    ++writes;
    return true;
  }
  DesktopProxySettings current;
  bool available = true;
  int writes = 0;
};

// A user's own manual proxy with an ignore list: what must come back exactly.
inline DesktopProxySettings UsersOwnProxy() {
  DesktopProxySettings settings;
  settings.mode = "manual";
  settings.http = {"proxy.corp.example", 3128};
  settings.https = {"proxy.corp.example", 3129};
  settings.socks = {"socks.corp.example", 1080};
  settings.ignore_hosts = {"localhost", "127.0.0.0/8", "*.corp.example"};
  settings.autoconfig_url = "http://wpad.corp.example/wpad.dat";
  return settings;
}

}  // namespace quorvex::test
