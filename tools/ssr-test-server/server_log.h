#pragma once
// Diagnostics of the test server: one line per event on stderr, so that a refused
// connection shows up as a named failure ("conn 3: auth_aes128_sha1: data packet HMAC
// mismatch") rather than as silence.

#include <string>

namespace ssrts {

void LogLine(const std::string& text);
// Prefixes the connection number: "conn N: text".
void LogConn(unsigned connection, const std::string& text);

}  // namespace ssrts
