// Times the effect player painting every frame of a long wipe (blit lists), a dissolve of many
// short runs and a push (span jobs) into a 640x480 back buffer at 8 and 16 bits, and prints ns
// per pixel and frames per second beside memcpy of a frame (both in memory), and beside ffmpeg's
// xfade filter (wipeleft, dissolve) at the same size and the same bytes a pixel (8-bit grey
// beside our 8 bits, 16-bit grey beside our 16), on one thread as ours paints (-threads 1 and
// one filter thread). Alike: each side makes every frame of the transition from two pictures.
// ffmpeg also makes its two colour sources every frame and runs as a process, so its
// transition's own time is its CPU time with the transition less its CPU time of the same run
// without it, the two runs back to back in each round, the difference taken within the round and
// the median of the rounds' differences used; the transition runs ten times as many frames as
// ours so that it outweighs the rest. Ours is the best of the rounds in memory.
// Arguments: [frames [rounds]] (120 and 5 by default). A missing ffmpeg, or a transition whose
// time the runs' noise hides (the median difference not above nothing), is shown as "-".
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "effects/video_fx.h"
#include "support/effect_writer.h"
#include "support/full_screen.h"

namespace {

using namespace vireo;
using norv::bench::best_seconds;

constexpr double kPixels = 640.0 * 480.0;

// Seconds to paint every frame of the effect once (the best of `rounds`), or nothing.
std::optional<double> PaintAllFrames(const test::FullScreen& display, test::EffectImage& image, int rounds) {
  EffectEnvironment environment = display.Environment();
  environment.minSkipEffectsFields = 0;
  std::unique_ptr<CVideoFX> effect;
  if (CVideoFX::CreateFromMemory(environment, image.bytes.data(), std::uint32_t(image.bytes.size()),
                                 effect) < 0)
    return std::nullopt;
  if (effect->PrepareSources({}, display.picture(1), true) < 0) return std::nullopt;
  bool failed = false;
  const double seconds = best_seconds(rounds, [&] {
    for (std::uint32_t frame = 0; frame < effect->frameCount(); ++frame) {
      effect->SetCurrentFrame(int(frame));
      failed = effect->RenderFrame() < 0 || failed;
    }
  });
  effect->ReleaseScreenCopy();
  if (failed) return std::nullopt;
  return seconds;
}

double MemcpyFrames(int bytesPerPixel, int frames, int rounds) {
  std::vector<std::uint8_t> from(std::size_t(kPixels) * bytesPerPixel, 1), to(from.size());
  return best_seconds(rounds, [&] {
    for (int i = 0; i < frames; ++i) {
      from[std::size_t(i) % from.size()] = std::uint8_t(i);
      std::memcpy(to.data(), from.data(), from.size());
    }
    if (to[0] == 0xFF) std::puts("");
  });
}

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU seconds of one run of a command (its children's too).
double CpuSecondsOf(const std::vector<std::string>& command) {
  const double before = ChildrenCpuSeconds();
  norv::run_program(command);
  return ChildrenCpuSeconds() - before;
}

// ffmpeg on one thread over two colour sources in `format`, `frames` frames at 60 a second,
// through `graph`.
std::vector<std::string> FfmpegCommand(const char* format, int frames, const std::string& graph) {
  char length[32];
  std::snprintf(length, sizeof length, "%.4f", frames / 60.0);
  return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-threads", "1", "-filter_threads", "1",
          "-filter_complex_threads", "1", "-f", "lavfi", "-i",
          std::string("color=c=red:s=640x480:r=60:d=") + length + ",format=" + format, "-f", "lavfi", "-i",
          std::string("color=c=blue:s=640x480:r=60:d=") + length + ",format=" + format, "-filter_complex", graph,
          "-f", "null", "-"};
}

std::string TransitionGraph(const char* transition, int frames) {
  char filter[200];
  std::snprintf(filter, sizeof filter, "[0][1]xfade=transition=%s:duration=%.4f:offset=0", transition,
                frames / 60.0 - 1.0 / 60);
  return filter;
}

// ffmpeg's seconds per frame of one xfade transition between two colour pictures in `format`:
// within each round, the CPU time of a run with the transition less that of the same run without
// it; the median of the rounds.
std::optional<double> FfmpegFrameSeconds(const char* transition, const char* format, int frames, int rounds) {
  frames *= 10;
  const std::vector<std::string> with = FfmpegCommand(format, frames, TransitionGraph(transition, frames));
  const std::vector<std::string> without = FfmpegCommand(format, frames, "[1]nullsink;[0]null");
  if (!norv::run_program(with) || !norv::run_program(without)) return std::nullopt;
  std::vector<double> differences;
  for (int round = 0; round < rounds; ++round) differences.push_back(CpuSecondsOf(with) - CpuSecondsOf(without));
  const double transition_alone = norv::bench::median_seconds(differences);
  if (transition_alone <= 0) return std::nullopt;
  return transition_alone / frames;
}

test::EffectSpec SpecOf(const std::string& name, int frames) {
  if (name == "dissolve") return test::DissolveBySpans(std::size_t(frames));
  if (name == "push") return test::PushBySpans(std::size_t(frames));
  return test::WipeByBlits(std::size_t(frames), 0);
}

std::string Cell(const std::optional<double>& value, const char* format) {
  if (!value) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, *value);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("NORV_DISPLAY", "headless", 0);
  norv::bench::print_timing(
      "ours in memory, best of the rounds; memcpy in memory; ffmpeg on one thread, the transition's own CPU time (runs "
      "with and without it in each round, the median of the rounds' differences)");
  const int frames = argc > 1 ? std::max(2, std::atoi(argv[1])) : 120;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::printf("%d frames of 640x480\n", frames);
  std::printf("%-9s %5s %10s %8s %9s %12s %16s %10s\n", "effect", "bits", "ms/frame", "ns/px", "fps", "x memcpy",
              "ffmpeg ms/frame", "x ffmpeg");
  bool failed = false;
  for (int depth : {8, 16}) {
    test::FullScreen display(depth);
    if (!display.ok()) {
      std::fprintf(stderr, "no 640x480 display at %d bits\n", depth);
      return 1;
    }
    const char* format = depth == 8 ? "gray" : "gray16le";
    const std::optional<double> ffmpegWipe = FfmpegFrameSeconds("wipeleft", format, frames, rounds);
    const std::optional<double> ffmpegDissolve = FfmpegFrameSeconds("dissolve", format, frames, rounds);
    const double memcpySeconds = MemcpyFrames(depth / 8, frames, rounds) / frames;
    struct Effect {
      const char* name;
      test::EffectSpec spec;
      std::optional<double> ffmpegFrame;
    };
    Effect effects[] = {{"wipe", SpecOf("wipe", frames), ffmpegWipe},
                        {"dissolve", SpecOf("dissolve", frames), ffmpegDissolve},
                        {"push", SpecOf("push", frames), ffmpegWipe}};
    for (Effect& effect : effects) {
      test::EffectImage image = test::EffectWriter::Write(effect.spec);
      const std::optional<double> total = PaintAllFrames(display, image, rounds);
      if (!total) {
        std::fprintf(stderr, "%s at %d bits failed\n", effect.name, depth);
        failed = true;
        continue;
      }
      const double perFrame = *total / frames;
      std::optional<double> versusFfmpeg;
      if (effect.ffmpegFrame) versusFfmpeg = perFrame / *effect.ffmpegFrame;
      std::optional<double> ffmpegMs;
      if (effect.ffmpegFrame) ffmpegMs = *effect.ffmpegFrame * 1e3;
      std::printf("%-9s %5d %10.3f %8.2f %9.0f %12.2f %16s %10s\n", effect.name, depth, perFrame * 1e3,
                  perFrame * 1e9 / kPixels, 1 / perFrame, perFrame / memcpySeconds, Cell(ffmpegMs, "%.3f").c_str(),
                  Cell(versusFfmpeg, "%.2f").c_str());
    }
    // The counts of one pass over the dissolve's frames: ours in this process (the effect made
    // and every frame painted), ffmpeg's whole command making the same number of frames.
    if (ffmpegDissolve) {
      test::EffectImage image = test::EffectWriter::Write(SpecOf("dissolve", frames));
      const norv::bench::Usage ours = norv::bench::count_in_process([&] { PaintAllFrames(display, image, 1); });
      std::printf("  counts of the dissolve at %d bits, %d frames (ffmpeg: its whole command, its start-up and "
                  "sources too)\n",
                  depth, frames);
      norv::bench::print_in_process_beside_command(
          "ours", ours, "ffmpeg",
          norv::bench::count_command(FfmpegCommand(format, frames, TransitionGraph("dissolve", frames))));
    }
  }
  std::printf("\n\"x memcpy\": our time per frame over memcpy of one frame, in memory; \"x ffmpeg\": our time per "
              "frame over ffmpeg's transition alone per frame, at the same bytes a pixel (push beside wipeleft); \"-\" where "
              "ffmpeg is missing or its transition's time was lost in the noise of its runs.\n");
  return failed ? 1 : 0;
}
