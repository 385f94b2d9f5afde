// Times one alpha level of a colour fade and of a cross-fade over the whole 640x480 screen at
// the engine's depths (8, 15 and 16 bits), and the set-up of a fade's tables (random orders,
// fade table, scrambled sources), beside a memcpy of the screen's bytes (the memory bandwidth),
// and prints the ratios. Targets: a level under 1 ms, the set-up under 50 ms.
// A level is timed as the work alone: the fades run on the virtual clock, where their pacing
// waits (a short sleep and the vertical blank before each level) take no real time, and a level
// is the difference between fades of 2N and N levels divided by N, which leaves out the set-up
// that every fade does once.
//
//   bench_vireo_fades [rounds]   (5 unless given)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_counts.h"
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

// Wall seconds of one whole fade of `levels` levels, the best of `rounds`; negative on failure.
double FadeSeconds(int rounds, bool cross, std::uint32_t levels, const test::FullScreen& screen) {
  bool ok = true;
  const RECT all{0, 0, 640, 480};
  const double seconds = best_seconds(rounds, [&] {
    ok = (cross ? CrossFade(screen.picture(0), screen.picture(1), all, POINT{0, 0}, POINT{0, 0}, levels, 0, nullptr)
                : ColorFade(screen.picture(1), 0x00336699, false, all, POINT{0, 0}, levels, 0, nullptr)) &&
         ok;
  });
  return ok ? seconds : -1;
}

// Seconds of work a level takes.
double SecondsPerLevel(int rounds, bool cross, const test::FullScreen& screen) {
  const double few = FadeSeconds(rounds, cross, kLevels, screen);
  const double many = FadeSeconds(rounds, cross, 2 * kLevels, screen);
  if (few < 0 || many < 0) return -1;
  return std::max(many - few, 0.0) / kLevels;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the clock is first read: waits take no real time, so the wall time is the work's.
  setenv("NORV_CLOCK", "virtual", 1);
  norv::bench::print_timing("both sides in-process, best of the rounds; the fades on the virtual clock, a level as the "
                            "difference of fades of 32 and 16 levels over 16");
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  std::printf("640x480, best of %d rounds\n", rounds);
  std::printf("%-28s %5s %10s %16s %10s\n", "operation", "bits", "ms", "ratio to memcpy", "target ms");
  bool failed = false;
  for (int depth : {8, 15, 16}) {
    test::FullScreen screen(depth);
    if (!screen.ok()) {
      std::printf("%-28s %5d   (no 640x480 display at this depth)\n", "-", depth);
      continue;
    }
    SetFadeContext(test::FadeContextOf(screen));
    const std::size_t bytes = 640u * 480 * std::size_t((depth + 7) / 8);
    std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
    const double copy = std::max(best_seconds(rounds * 4, [&] { std::memcpy(to.data(), from.data(), bytes); }), 1e-9);
    std::printf("%-28s %5d %10.3f %16.2f %10s\n", "memcpy of the screen", depth, copy * 1e3, 1.0, "");
    // An 8-bit screen fades to a colour through its palette, not its pixels.
    if (depth != 8) {
      const double colourLevel = SecondsPerLevel(rounds, false, screen);
      failed = failed || colourLevel < 0;
      std::printf("%-28s %5d %10.3f %16.2f %10s\n", "colour fade, one level", depth, colourLevel * 1e3,
                  colourLevel / copy, "< 1");
    }
    const double crossLevel = SecondsPerLevel(rounds, true, screen);
    failed = failed || crossLevel < 0;
    std::printf("%-28s %5d %10.3f %16.2f %10s\n", "cross-fade, one level", depth, crossLevel * 1e3, crossLevel / copy,
                "< 1");
    const norv::bench::Usage fade_usage = norv::bench::count_in_process([&] { FadeSeconds(1, true, kLevels, screen); });
    const norv::bench::Usage copy_usage = norv::bench::count_in_process([&] {
      for (std::uint32_t level = 0; level < kLevels; ++level) std::memcpy(to.data(), from.data(), bytes);
    });
    std::printf("  counts of a cross-fade of %u levels beside as many copies of the screen (in-process, no system "
                "calls counted)\n",
                unsigned(kLevels));
    norv::bench::print_usage("cross-fade", fade_usage, "memcpy", copy_usage);
    SetFadeContext(FadeContext{});
    FreeAllFadeLuts();
    FreeAllRandomLuts();
  }

  // The tables of one full-screen 16-bit cross-fade, built from nothing.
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
  FreeAllFadeLuts();
  FreeAllRandomLuts();
  std::printf("%-28s %5d %10.3f %16s %10s\n", "table set-up", 16, setup * 1e3, "", "< 50");
  if (failed || !built) {
    std::fprintf(stderr, "a fade failed\n");
    return 1;
  }
  return 0;
}
