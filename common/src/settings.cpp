/*
 * Reads settings from environment variables anew on each call, without caching, and falls back to
 * values fixed at build time or in the code when a variable is missing or unusable.
 */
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

int HttpProxyPort() {
  constexpr int kDefaultHttpProxyPort = 1881;  // the port browsers are pointed at by default
  const std::string text = FromEnvironment("QUORVEX_HTTP_PROXY_PORT", "");
  // The five-character limit and the digits-only test keep std::stoi from throwing; a sign, a
  // space or "001881" (six characters) gives the default.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return kDefaultHttpProxyPort;
  const int port = std::stoi(text);
  // Five digits still reach 99999, so 70000 and 0 fall back to the default here.
  return port >= 1 && port <= 65535 ? port : kDefaultHttpProxyPort;
}

std::string TunnelTestUrl() {
  return FromEnvironment("QUORVEX_TUNNEL_TEST_URL", "https://www.wikipedia.org/robots.txt");
}

bool DebugEnabled() {
  const char* value = std::getenv("QUORVEX_DEBUG");
  // Exactly "1" turns this on; "true" or "01" leaves it off.
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace quorvex
