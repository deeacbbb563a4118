#pragma once
// The wire names that the engine accepts in SetSSServer, for programs that check a
// server's settings before they hand them over. Compared without regard to case.
//
// This is the one list of names: the engine's cipher and plug-in registries are checked
// against it when they are compiled, and the tests and fuzz targets take their names from
// it.

#include <strings.h>

#include <cstddef>
#include <string>

namespace links {

inline constexpr const char* kCipherMethods[] = {
    "none",        "aes-128-cfb",      "aes-192-cfb",      "aes-256-cfb",      "aes-128-ctr", "aes-192-ctr",
    "aes-256-ctr", "camellia-128-cfb", "camellia-192-cfb", "camellia-256-cfb", "rc4",         "rc4-md5",
    "rc4-md5-6",   "salsa20",          "chacha20",         "chacha20-ietf",
};

inline constexpr const char* kProtocolPlugins[] = {
    "origin", "auth_sha1_v4", "auth_aes128_md5", "auth_aes128_sha1", "auth_chain_a",
};

inline constexpr const char* kObfsPlugins[] = {
    "plain", "http_simple", "http_post", "random_head", "tls1.2_ticket_auth", "tls1.2_ticket_fastauth",
};

// True when `name` is one of `names` (exactly; for compile-time checks of other tables).
template <typename Names>
constexpr bool ListsName(const Names& names, const char* name) {
  for (const char* listed : names) {
    int i = 0;
    while (listed[i] != '\0' && listed[i] == name[i]) ++i;
    if (listed[i] == name[i]) return true;
  }
  return false;
}

// True when `name` is one of `names` compared without regard to case, as SetSSServer
// compares them; for programs that check a server's settings before handing them over.
template <size_t N>
bool AcceptsName(const char* const (&names)[N], const std::string& name) {
  for (const char* listed : names)
    if (strcasecmp(listed, name.c_str()) == 0) return true;
  return false;
}

}  // namespace links
