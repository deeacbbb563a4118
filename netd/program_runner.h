#pragma once
// Runs one of the system's network programs (nft, ip) directly, never through a shell:
// fixed program, arguments as separate strings, a fixed environment, and optional text on
// standard input (an nftables ruleset, for "nft -f -").

#include <string>
#include <vector>

namespace netd {

// Runs `program` (a name looked up in the system folders only: /usr/sbin, /sbin, /usr/bin,
// /bin) with `arguments`; `input` goes to its standard input. Returns its exit status, or
// -1 when it could not run. Its standard error is kept in *errorOutput when given.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& input = "",
               std::string* errorOutput = nullptr);

}  // namespace netd
