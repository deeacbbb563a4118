#pragma once
// Process helpers of the VMess core: starting a program detached from the client's
// descriptors and terminal, and ending a recorded pid only while it still runs the expected
// executable. Pids are only ever signalled through a pidfd that was checked first, so a pid
// reused by another program in between is never hit.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace quorvex {

// Starts `program` with no arguments in `folder`: stdin, stdout and stderr on /dev/null, no
// other descriptor inherited, default signal handling and mask, a session of its own (so a
// terminal's Ctrl-C reaches the client, which ends the core itself). The pid, or -1.
// `extra_environment` entries ("NAME=VALUE") are added to the client's environment.
pid_t SpawnDetached(const std::string& program, const std::string& folder,
                    const std::vector<std::string>& extra_environment = {});

// Waits up to `limit` for our child to end; true (and the child reaped) when it ended.
bool WaitForChildExit(pid_t pid, std::chrono::milliseconds limit);

// The resolved path of the process's executable ("" when it is gone or not readable).
std::string ExecutableOf(pid_t pid);

enum class EndResult {
  kNotRunning,  // no such process, or it runs another executable: nothing was signalled
  kEnded,       // it was ours to end and is gone now
  kStillAlive,  // it survived SIGTERM and SIGKILL within the limits, or could not be looked at
};

// Ends `pid` only when its executable is `expected_exe` (or was, before that file was
// replaced on disk): SIGTERM, up to `grace` for it to go,
// then SIGKILL. Reaps it when it is a child of this process.
EndResult EndProcessRunning(pid_t pid, const std::string& expected_exe, std::chrono::milliseconds grace);

// The pid recorded in `path`; 0 when the file is missing or does not hold a positive pid.
pid_t ReadPidFile(const std::string& path);

}  // namespace quorvex
