#pragma once
// A program run as a child process the way a user or the scheduler starts it, timed from the
// start to its exit, with what the kernel accounted to that one child (wait4): processor time
// and peak resident memory. The benchmarks that time whole processes share it.
#include <cstdint>
#include <string>
#include <vector>

namespace orv::bench {

struct ChildCommand {
  std::vector<std::string> argv;  // argv[0]: a path, or a name looked up in PATH
  // NAME=VALUE entries set in the child's environment over this process's own.
  std::vector<std::string> environment;
};

struct ChildRun {
  double seconds = 0;     // wall time from the start to the exit
  double cpuSeconds = 0;  // user + system time of the child and its threads
  uint64_t peakRssBytes = 0;
  std::string output;  // its standard output and standard error, as it wrote them
};

// Runs `command` and waits for it. Throws std::runtime_error when it cannot start, or ends
// other than by exiting with 0 (the message names the program, its status and its output).
ChildRun RunChild(const ChildCommand& command);

// The first line of `output` that starts with `prefix`, without the prefix; empty when none.
std::string LineAfter(const std::string& output, const std::string& prefix);

}  // namespace orv::bench
