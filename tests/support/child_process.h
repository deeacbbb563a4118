#pragma once
// A program started by a test, ended (by its own pid) when the test is done.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class ChildProcess {
 public:
  // Starts argv[0] (searched in PATH) with its stdout on a pipe; stderr goes to
  // `stderrPath` when given, else is inherited.
  bool Start(const std::vector<std::string>& argv, const std::string& stderrPath = "");
  // Reads stdout until a line starting with `prefix` arrives; returns that line, or ""
  // after the time limit or at end of output.
  std::string WaitForLine(const std::string& prefix, std::chrono::milliseconds limit);
  // Everything read from stdout so far.
  const std::string& Output() const { return output_; }
  // Sends the signal and waits (bounded) for the exit; returns the exit status or -1.
  int Stop(int signal, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  ~ChildProcess();

 private:
  bool ReadSome(int timeoutMs);
  pid_t pid_ = -1;
  int stdout_ = -1;
  std::string output_;
  size_t consumed_ = 0;
};
