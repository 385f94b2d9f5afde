// Times one alpha level of a colour fade and of a cross-fade over the whole 640x480 screen at 16
// bits, and the set-up of a fade's tables (random orders, fade table, scrambled sources), beside
// a memcpy of the screen's bytes (the memory bandwidth), and prints the ratios. Targets: a level
// under 1 ms, the set-up under 50 ms.
//
//   bench_vireo_fades [rounds]   (5 unless given)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "fades/fade_context.h"
#include "fades/fade_kernel.h"
#include "fades/fade_tables.h"
#include "fades/fades.h"
#include "support/fade_screen.h"

namespace {

using namespace vireo;
using norv::bench::best_seconds;

constexpr std::uint32_t kLevels = 16;

// Seconds of work per level of a fade with no sleeps, the best of `rounds` fades.
double SecondsPerLevel(int rounds, bool cross, const test::FullScreen& screen) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    FadeStats stats;
    const RECT all{0, 0, 640, 480};
    const int ok = cross ? CrossFade(screen.picture(0), screen.picture(1), all, POINT{0, 0}, POINT{0, 0}, kLevels, 0, &stats)
                         : ColorFade(screen.picture(1), 0x00336699, false, all, POINT{0, 0}, kLevels, 0, &stats);
    if (!ok) return -1;
    best = std::min(best, stats.workSeconds / kLevels);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  norv::bench::print_timing("both sides in-process, best of the rounds");
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  test::FullScreen screen(16);
  if (!screen.ok()) {
    std::fprintf(stderr, "no 640x480 16-bit display\n");
    return 1;
  }
  SetFadeContext(test::FadeContextOf(screen));

  const std::size_t bytes = 640u * 480 * 2;
  std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
  const double copy = std::max(best_seconds(rounds * 4, [&] { std::memcpy(to.data(), from.data(), bytes); }), 1e-9);
  const double colourLevel = SecondsPerLevel(rounds, false, screen);
  const double crossLevel = SecondsPerLevel(rounds, true, screen);

  // The tables of one full-screen cross-fade, built from nothing.
  std::vector<std::uint16_t> firstPicture(640 * 480, 0x1234), secondPicture(640 * 480, 0x4321);
  FadeBoxInfo box;
  box.first = reinterpret_cast<const std::uint8_t*>(firstPicture.data());
  box.second = reinterpret_cast<const std::uint8_t*>(secondPicture.data());
  box.firstPitch = box.secondPitch = 1280;
  box.width = 640;
  box.height = 480;
  box.depth = 16;
  box.bytesPerPixel = 2;
  std::vector<std::uint16_t> scrambled;
  bool built = true;
  const double setup = best_seconds(rounds, [&] {
    auto xy = InitRandomXYluts(640, 480, 16);
    auto passes = InitRandomPassesLut(640, kFadePixelsPerPass);
    auto fade = InitFadeLut(16, 0);
    built = built && xy && passes && fade && CreateScrambledSrcData(box, *xy, *passes, scrambled, nullptr);
  });
  SetFadeContext(FadeContext{});
  FreeAllFadeLuts();
  FreeAllRandomLuts();
  if (colourLevel < 0 || crossLevel < 0 || !built) {
    std::fprintf(stderr, "a fade failed\n");
    return 1;
  }
  std::printf("640x480 at 16 bits, best of %d rounds\n", rounds);
  std::printf("%-28s %10s %16s %10s\n", "operation", "ms", "ratio to memcpy", "target ms");
  std::printf("%-28s %10.3f %16.2f %10s\n", "memcpy of the screen", copy * 1e3, 1.0, "");
  std::printf("%-28s %10.3f %16.2f %10s\n", "colour fade, one level", colourLevel * 1e3, colourLevel / copy, "< 1");
  std::printf("%-28s %10.3f %16.2f %10s\n", "cross-fade, one level", crossLevel * 1e3, crossLevel / copy, "< 1");
  std::printf("%-28s %10.3f %16.2f %10s\n", "table set-up", setup * 1e3, setup / copy, "< 50");
  return 0;
}
