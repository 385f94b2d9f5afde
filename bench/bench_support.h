// What every benchmark needs: the best wall time of a few rounds, and (through
// norv/run_program.h) a way to run a public tool to time it beside ours.
#pragma once

#include <algorithm>
#include <chrono>

#include "norv/run_program.h"

namespace norv::bench {

// The fastest of `rounds` runs of `work`, in seconds: the least disturbed by the rest of the
// machine.
template <class Work>
double best_seconds(int rounds, Work&& work) {
  using Clock = std::chrono::steady_clock;
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace norv::bench
