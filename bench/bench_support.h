// What every benchmark needs: the best wall time of a few rounds, and (through
// norv/run_program.h) a way to run a public tool to time it beside ours.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <vector>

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

// Says how the benchmark's sides were timed, first in its output, so that ratios between an
// in-process call and a whole command are read for what they are.
inline void print_timing(const char* how) { std::printf("timing: %s\n", how); }

// Writes over a buffer larger than the last-level cache, so that the next work starts with its
// data in memory rather than in cache.
inline void evict_caches() {
  static std::vector<std::uint8_t> scratch(std::size_t{64} << 20);
  for (std::size_t i = 0; i < scratch.size(); i += 64) scratch[i] = static_cast<std::uint8_t>(scratch[i] + 1);
  asm volatile("" : : "r"(scratch.data()) : "memory");
}

// As best_seconds, with the caches emptied before each round (untimed).
template <class Work>
double best_cold_seconds(int rounds, Work&& work) {
  using Clock = std::chrono::steady_clock;
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    evict_caches();
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace norv::bench
