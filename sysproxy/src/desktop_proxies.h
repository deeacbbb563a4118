#pragma once
// The desktop proxy implementations that CreateDesktopProxy chooses from.

#include <map>
#include <memory>
#include <string>

#include "sysproxy/desktop_proxy.h"

namespace quorvex {

std::unique_ptr<CDesktopProxy> CreateGsettingsDesktopProxy();

// Plasma's "Proxy Settings" in kioslaverc under $XDG_CONFIG_HOME (default ~/.config).
// Absent keys are absent in `values`; a missing file reads as no keys. Write sets the keys
// named in `values`, removes the other kKioProxyKeys, keeps every other group, key and
// comment of the file, replaces the file whole, and tells running KIO programs to re-read it.
bool ReadKioProxyValues(std::map<std::string, std::string>& values);
bool WriteKioProxyValues(const std::map<std::string, std::string>& values);

}  // namespace quorvex
