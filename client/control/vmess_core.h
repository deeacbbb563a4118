#pragma once
// The VMess core: a proxy core in "quorproxy/" beside the client (the launcher
// "quorproxy/quorlink", which runs Debian's v2ray) that offers SOCKS on 127.0.0.1:10808
// and is fed "quorproxy/config.json", written from the server's share-link profile.
// `program_dir` is the executable directory with a trailing "/".

#include <string>

#include "service/vmess_link.h"

namespace quorvex {

inline constexpr int kCoreSocksPort = 10808;

// The configuration document as the core reads it (compact JSON, one line, line feed).
std::string BuildCoreConfig(const CVmessProfile& profile);
// Writes "quorproxy/config.json"; false (nothing written) when the address, the user id or
// the security is empty or the port is not positive.
bool WriteCoreConfig(const std::string& program_dir, const CVmessProfile& profile);
// Starts "quorproxy/quorlink" with no arguments in "quorproxy/", records its pid, waits up to
// 2000 ms (less when it ends) and deletes "config.json". False when the launcher is missing
// or cannot start (then "config.json" is deleted at once).
bool StartCore(const std::string& program_dir);
// Ends the core this client started, or one recorded by an earlier run that is still alive:
// the recorded pid is signalled only when that process's executable is our launcher.
void StopCore(const std::string& program_dir);
// Deletes "quorproxy/config.json"; a missing file is no error.
void DeleteCoreConfig(const std::string& program_dir);

}  // namespace quorvex
