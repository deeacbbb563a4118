#pragma once
// Values shared with the subscription service and the locations the client trusts. Each is a
// build setting (CMake cache variable) that an environment variable overrides at run time:
//   PayloadKey    QUORVEX_PAYLOAD_KEY    (default "Rf7MwT2dQpHz9VsN")
//   TokenSalt     QUORVEX_TOKEN_SALT     (default: common/CMakeLists.txt)
//   bootstrap URL QUORVEX_BOOTSTRAP_URL  (default: raw "main.dat" of the update repository)
//   CA bundle     QUORVEX_CA_BUNDLE      (no default: the system bundle)
// Run-time settings without a build setting:
//   HTTP proxy port  QUORVEX_HTTP_PROXY_PORT  (default 1881)
//   tunnel test URL  QUORVEX_TUNNEL_TEST_URL  (default: a large public site's "/robots.txt")
// The environment is read on every call, so a test may change it between requests.

#include <string>

namespace quorvex {

std::string PayloadKey();
std::string TokenSalt();
std::string BootstrapUrl();
// Empty: trust the system's certificate authorities.
std::string CaBundlePath();
// The port of the local HTTP proxy on 127.0.0.1: privoxy listens there and the desktop proxy
// settings point at it. A value that is not a port 1..65535 leaves the default.
int HttpProxyPort();
// The HTTPS address that the VMess tunnel test fetches through the local HTTP proxy.
std::string TunnelTestUrl();
// QUORVEX_DEBUG=1 turns diagnostics on stderr (and libcurl's verbose output) on.
bool DebugEnabled();

// The built-in defaults, without the environment.
const char* DefaultPayloadKey();
const char* DefaultTokenSalt();
const char* DefaultBootstrapUrl();

}  // namespace quorvex
