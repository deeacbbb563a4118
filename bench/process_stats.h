#pragma once
// What the kernel accounts for another process: CPU seconds and memory, read from /proc.
// The benchmarks measure the engine and ss-server from outside, so the load generator's own
// work never counts against them.

#include <sys/types.h>

#include <cstddef>

struct ProcessSample {
  bool valid = false;
  double cpuSeconds = 0;     // user + system, all threads, including threads that ended
  double systemSeconds = 0;  // of which in the kernel
  long residentKiB = 0;      // VmRSS
  long virtualKiB = 0;       // VmSize
  long threads = 0;
};

ProcessSample SampleProcess(pid_t pid);

// Resident KiB in the process's private writable anonymous mappings of one size: with the
// size of a thread stack reservation (with or without its guard page), what its threads'
// stacks hold in memory. -1 when /proc/PID/smaps cannot be read.
long ResidentKiBInMappings(pid_t pid, size_t reservationBytes);
