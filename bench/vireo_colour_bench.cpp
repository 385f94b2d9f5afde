// Times the playback engine's conversions of a 24-bit picture to its play depths: error
// diffusion to palette indices and the dithered 15- and 16-bit packings, each beside a plain
// memcpy of the same picture bytes, and prints the ratios.
//
//   bench_vireo_colour [width height [rounds]]   (640 x 480, 20 rounds unless given)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "base/colour_kernels.h"
#include "base/engine_palette.h"
#include "bench_counts.h"
#include "bench_support.h"

int main(int argc, char** argv) {
  norv::bench::print_timing("both sides in-process, best of the rounds");
  const int width = argc > 2 ? std::atoi(argv[1]) : 640;
  const int height = argc > 2 ? std::atoi(argv[2]) : 480;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "usage: bench_vireo_colour [width height [rounds]]\n");
    return 2;
  }
  const int pitch = (3 * width + 3) & ~3;
  const std::size_t bytes = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> source(bytes);
  std::mt19937 random(1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : source) b = static_cast<std::uint8_t>(byte(random));
  std::vector<std::uint8_t> work(bytes);
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  vireo::InitFixedPalette();

  using norv::bench::best_seconds;
  norv::bench::Usage copy_usage, diffuse_usage, pack15_usage, pack16_usage;
  const double copy = norv::bench::counted_best_seconds(
      rounds, [&] { std::memcpy(work.data(), source.data(), bytes); }, copy_usage);
  bool ok = true;
  const double diffuse = norv::bench::counted_best_seconds(rounds, [&] {
    ok = vireo::Convert24To8Diffused(source, indices, width, height, pitch, width) && ok;
  }, diffuse_usage);
  // The packings work in place, so each round starts from a fresh copy; the copy is taken off.
  const double pack15 = norv::bench::counted_best_seconds(rounds, [&] {
    std::memcpy(work.data(), source.data(), bytes);
    ok = vireo::Convert24To15Dithered(work, width, pitch, height) && ok;
  }, pack15_usage) - copy;
  const double pack16 = norv::bench::counted_best_seconds(rounds, [&] {
    std::memcpy(work.data(), source.data(), bytes);
    ok = vireo::Convert24To16Dithered(work, width, pitch, height) && ok;
  }, pack16_usage) - copy;
  if (!ok) {
    std::fprintf(stderr, "a conversion refused the picture\n");
    return 1;
  }
  const double floor = std::max(copy, 1e-9);
  std::printf("picture %dx%d, %zu bytes, best of %d rounds\n", width, height, bytes, rounds);
  std::printf("%-26s %10s %14s\n", "operation", "ms", "ratio to memcpy");
  std::printf("%-26s %10.3f %14.2f\n", "memcpy", copy * 1e3, 1.0);
  std::printf("%-26s %10.3f %14.2f\n", "diffusion to 8 bits", diffuse * 1e3, diffuse / floor);
  std::printf("%-26s %10.3f %14.2f\n", "dithered 15 bits", pack15 * 1e3, pack15 / floor);
  std::printf("%-26s %10.3f %14.2f\n", "dithered 16 bits", pack16 * 1e3, pack16 / floor);
  std::printf("counts (faults: a round's; peak: the process's; in-process, no system calls counted)\n");
  norv::bench::print_usage("diffusion", diffuse_usage, "memcpy", copy_usage);
  norv::bench::print_usage("15 bits", pack15_usage, "memcpy", copy_usage);
  norv::bench::print_usage("16 bits", pack16_usage, "memcpy", copy_usage);
  return 0;
}
