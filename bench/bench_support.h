// What every benchmark needs: the best wall time of a few rounds, and (through
// norv/run_program.h) a way to run a public tool to time it beside ours.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "norv/picture_files.h"
#include "norv/run_program.h"

namespace norv::bench {

// ImageMagick's convert and mogrify by the paths their package installs them at: a wrapper of the
// same name earlier on the search path would add its own start-up to every timed run of the peer.
inline constexpr const char* kConvert = "/usr/bin/convert";
inline constexpr const char* kMogrify = "/usr/bin/mogrify";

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

// The median of several rounds' times (0 for none): with the rounds of both sides taking turns,
// a busy moment of the machine falls on both alike.
inline double median_seconds(std::vector<double> seconds) {
  if (seconds.empty()) return 0;
  std::sort(seconds.begin(), seconds.end());
  const std::size_t middle = seconds.size() / 2;
  return seconds.size() % 2 != 0 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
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

// Writes a 24-bit bottom-up BMP of `bgr` (rows top to bottom, three bytes a pixel, no padding),
// the plainest file that our tools and the public ones all read.
inline void write_bmp24(const std::filesystem::path& path, const std::uint8_t* bgr, std::uint32_t width,
                        std::uint32_t height) {
  norv::test::write_bmp(path, int(width), int(height), [&](int x, int y) {
    const std::uint8_t* pixel = bgr + (std::size_t(y) * width + std::size_t(x)) * 3;
    return std::uint32_t(pixel[2]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[0];
  });
}

}  // namespace norv::bench
