#pragma once
// Starts child programs that end when this process ends.
//
// The parent-death signal (PR_SET_PDEATHSIG) fires when the *thread* that forked ends, not
// the process, and the client starts the proxy from short-lived worker threads. So every
// fork happens on one thread of this library that is started on first use and lives as long
// as the process; callers hand it the request and wait for the answer.

#include <sys/types.h>

#include <string>
#include <vector>

namespace quorvex::sysproxy {

// Runs argv (argv[0] an absolute path) with stdin and stdout on /dev/null, stderr inherited
// only when `keepStderr`, no other descriptors, default signal handling, and SIGKILL once
// this process is gone. Returns the pid, or -1 when the fork failed. An exec failure shows as
// the child exiting with status 127.
pid_t LaunchChild(const std::vector<std::string>& argv, bool keepStderr);

}  // namespace quorvex::sysproxy
