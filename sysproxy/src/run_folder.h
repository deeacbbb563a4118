#pragma once
// The private folder of one privoxy run (its configuration and actions file), under
// $XDG_RUNTIME_DIR or /tmp, mode 0700. Its name carries the pid of the process that made it,
// so that a later run can remove the folder of a client that was killed.

#include <string>

namespace quorvex::sysproxy {

// Removes folders left by processes of this user that no longer exist, then makes a new
// one; "" when it cannot be made.
std::string MakeRunFolder();
void RemoveRunFolder(const std::string& folder);

}  // namespace quorvex::sysproxy
