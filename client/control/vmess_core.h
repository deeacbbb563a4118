#pragma once
// The VMess core: a proxy core in "quorproxy/" beside the client (the launcher
// "quorproxy/quorlink", which runs Debian's v2ray) that offers SOCKS on 127.0.0.1:10808
// and is fed "quorproxy/config.json", written from the server's share-link profile.
// `program_dir` is the executable directory with a trailing "/". The core's pid is recorded
// in "quorproxy/core.pid", so that a later run can end a core that a killed client left.

#include <string>

#include "service/vmess_link.h"

namespace quorvex {

inline constexpr int kCoreSocksPort = 10808;

// The configuration document as the core reads it (compact JSON, one line, line feed). Blanks
// are removed from host and path.
std::string BuildCoreConfig(const CVmessProfile& profile);
// Writes "quorproxy/config.json" (mode 0600: it holds the server's user id); false (nothing
// written) when the address, the user id or the security is empty or the port is not
// positive, and false (no file left) when the file cannot be written.
bool WriteCoreConfig(const std::string& program_dir, const CVmessProfile& profile);
// Ends a core still recorded (it would hold the SOCKS port), makes sure that nothing else
// listens on the core's port, then starts "quorproxy/quorlink" with no arguments in
// "quorproxy/" (it ends with this client: see quorlink), records its pid, waits up to 2000 ms
// (less when it ends or its SOCKS port accepts) and deletes "config.json". The core counts as
// started only when the port is held by the process started here.
struct CoreStartResult {
  enum Outcome {
    kStarted,
    kLocalFault,  // nothing to do with the server: `message` says what (launcher missing, port taken...)
    kRefused,     // the core ended at once: it refused the configuration made from the server's profile
  } outcome = kLocalFault;
  std::string message;
};
CoreStartResult StartCore(const std::string& program_dir);
// Ends the core this client started, or one recorded by an earlier run that is still alive:
// the recorded pid is signalled (SIGTERM, SIGKILL after 3 s) only when that process's
// executable is our launcher; never any process by name. The record is removed (a stale one,
// whose process is gone or runs another program, too).
void StopCore(const std::string& program_dir);
// Deletes "quorproxy/config.json"; a missing file is no error.
void DeleteCoreConfig(const std::string& program_dir);

}  // namespace quorvex
