#pragma once
// Running independent pieces of work side by side: the exports of one report, the parts of one
// PDF.
#include <functional>
#include <vector>

namespace orv::reporting {

// Runs every job at the same time, the first on the calling thread and each other on a thread
// of its own, and returns when all have ended; then rethrows the error of the first job (in the
// order given) that failed.
void RunAtOnce(const std::vector<std::function<void()>>& jobs);

// The processor cores this process may run on (its CPU affinity: "taskset -c 0,1" gives 2 on a
// machine of 8), at least 1.
int UsableCores();

}  // namespace orv::reporting
