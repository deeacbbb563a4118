#include "common/settings.h"

#include <cstdlib>
#include <cstring>

#include "build_settings_values.h"

namespace quorvex {
namespace {

// An unset or empty variable leaves the build setting in force.
std::string FromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

}  // namespace

const char* DefaultPayloadKey() { return QUORVEX_DEFAULT_PAYLOAD_KEY; }
const char* DefaultTokenSalt() { return QUORVEX_DEFAULT_TOKEN_SALT; }
const char* DefaultBootstrapUrl() { return QUORVEX_DEFAULT_BOOTSTRAP_URL; }

std::string PayloadKey() { return FromEnvironment("QUORVEX_PAYLOAD_KEY", DefaultPayloadKey()); }
std::string TokenSalt() { return FromEnvironment("QUORVEX_TOKEN_SALT", DefaultTokenSalt()); }
std::string BootstrapUrl() { return FromEnvironment("QUORVEX_BOOTSTRAP_URL", DefaultBootstrapUrl()); }
std::string CaBundlePath() { return FromEnvironment("QUORVEX_CA_BUNDLE", ""); }

bool DebugEnabled() {
  const char* value = std::getenv("QUORVEX_DEBUG");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace quorvex
