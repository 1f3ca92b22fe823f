// The cost of a piece of work as the best of several batches, in CPU time
// of the calling thread: the machine running the benchmarks is usually
// busy with other builds, and waiting for a core is not the work's cost.
// A busy cache or a preempted batch only ever makes a batch slower, so
// the best batch is the measure.
#pragma once

#include <time.h>

#include <algorithm>

inline double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Best seconds per run of `run`, over `batches` batches of `perBatch` runs.
template <typename Run>
double BestSecondsPerRun(int batches, int perBatch, Run run) {
  double best = -1;
  for (int batch = 0; batch < batches; ++batch) {
    const double start = ThreadCpuSeconds();
    for (int i = 0; i < perBatch; ++i) run();
    const double seconds = (ThreadCpuSeconds() - start) / perBatch;
    best = best < 0 ? seconds : std::min(best, seconds);
  }
  return best;
}
