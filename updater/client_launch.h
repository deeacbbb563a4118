#pragma once
// Starting the client again once the update is done.

#include <string>

namespace quorvex::update {

// Starts `program` without arguments in a session of its own, so that it outlives the
// updater and no signal aimed at the updater's group reaches it. True when it was started.
bool StartDetached(const std::string& program);

}  // namespace quorvex::update
