// Times what one flip of the full-screen display costs in pixels: converting a 640 x 480 8-bit
// (through its palette) and 16-bit back buffer to the presented 32-bit frame, against memcpy of
// the same bytes (the 32-bit frame's size), and prints each time and the ratio. Both sides are
// timed in-process; memcpy is timed with warm caches (as the conversions run, frame after
// frame) and cold (its caches emptied first), and each ratio is given against both.
//
//   bench_ddraw_flip [--rounds N]
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "norv/test_internals.h"

namespace {

using norv::bench::best_cold_seconds;
using norv::bench::best_seconds;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;

void report(const char* what, double seconds, double hot_copy, double cold_copy) {
  std::printf("%-40s %9.3f ms   ratio %6.2f to warm memcpy, %6.2f to cold\n", what, seconds * 1e3,
              seconds / hot_copy, seconds / cold_copy);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 50;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));

  std::array<std::uint32_t, 256> palette{};
  for (std::uint32_t i = 0; i < 256; ++i) palette[i] = (i << 16) | ((255 - i) << 8) | (i * 7 & 255);
  std::vector<std::uint8_t> eight(kWidth * kHeight), sixteen(kWidth * kHeight * 2);
  for (std::size_t i = 0; i < eight.size(); ++i) eight[i] = std::uint8_t(i * 31 + (i >> 9));
  for (std::size_t i = 0; i < sixteen.size(); ++i) sixteen[i] = std::uint8_t(i * 17 + (i >> 7));
  std::vector<std::uint32_t> frame(kWidth * kHeight);
  std::vector<std::uint32_t> source(kWidth * kHeight, 0x123456);

  const auto copy_frame = [&] {
    std::memcpy(frame.data(), source.data(), frame.size() * 4);
    asm volatile("" : : "r"(frame.data()) : "memory");
  };
  const double copy = best_seconds(rounds, copy_frame);
  const double cold_copy = best_cold_seconds(rounds, copy_frame);
  double from8 = best_seconds(rounds, [&] {
    norv::test_internals::convert_frame_to_xrgb(eight.data(), kWidth, kWidth, kHeight, 8, palette, frame.data());
  });
  double from16 = best_seconds(rounds, [&] {
    norv::test_internals::convert_frame_to_xrgb(sixteen.data(), kWidth * 2, kWidth, kHeight, 16, palette, frame.data());
  });
  norv::bench::print_timing("both sides in-process, best of the rounds; memcpy warm and cold");
  std::printf("%-40s %9.3f ms   warm caches\n", "memcpy of the 32-bit frame", copy * 1e3);
  std::printf("%-40s %9.3f ms   caches emptied first\n", "memcpy of the 32-bit frame", cold_copy * 1e3);
  report("640x480 8-bit back buffer to 32-bit", from8, copy, cold_copy);
  report("640x480 16-bit back buffer to 32-bit", from16, copy, cold_copy);
  // Keep the conversions from being optimised away.
  std::uint32_t sum = 0;
  for (std::uint32_t v : frame) sum += v;
  return sum == 1 ? 2 : 0;
}
