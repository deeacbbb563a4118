#pragma once
// The wire names that the engine accepts in SetSSServer, for programs that check a
// server's settings before they hand them over. Compared without regard to case.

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

}  // namespace links
