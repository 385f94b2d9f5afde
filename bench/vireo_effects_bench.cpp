// Times the effect player painting every frame of a long wipe (blit lists), a dissolve of many
// short runs and a push (span jobs) into a 640x480 back buffer at 8 and 16 bits, and prints ns
// per pixel and frames per second beside memcpy of a frame (both in memory), and, as whole
// commands that make their two pictures and play the transition once, beside ffmpeg's xfade
// filter (wipeleft, dissolve) at the same size, as ratios.
// Arguments: [frames [rounds]] (120 and 3 by default). A missing ffmpeg is shown as "-".
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_commands.h"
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

// ffmpeg's frames per second for one xfade transition of `frames` frames at 60 per second.
std::optional<double> FfmpegFps(const char* transition, int frames, int rounds) {
  const double seconds = frames / 60.0;
  char length[32], filter[160];
  std::snprintf(length, sizeof length, "%.4f", seconds);
  std::snprintf(filter, sizeof filter, "[0][1]xfade=transition=%s:duration=%.4f:offset=0", transition,
                seconds - 1.0 / 60);
  const std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                         std::string("color=c=red:s=640x480:r=60:d=") + length, "-f", "lavfi", "-i",
                                         std::string("testsrc=s=640x480:r=60:d=") + length, "-filter_complex", filter,
                                         "-f", "null", "-"};
  if (!norv::run_program(argv)) return std::nullopt;
  return frames / best_seconds(rounds, [&] { norv::run_program(argv); });
}

test::EffectSpec SpecOf(const std::string& name, int frames) {
  if (name == "dissolve") return test::DissolveBySpans(std::size_t(frames));
  if (name == "push") return test::PushBySpans(std::size_t(frames));
  return test::WipeByBlits(std::size_t(frames), 0);
}

// Our side as a command, like ffmpeg's: EFFECT DEPTH FRAMES makes the two pictures and plays the
// effect's frames once.
int OurSide(int argc, char** argv) {
  if (argc != 3) return 2;
  const int depth = std::atoi(argv[1]), frames = std::atoi(argv[2]);
  test::FullScreen display(depth);
  if (!display.ok()) return 1;
  test::EffectImage image = test::EffectWriter::Write(SpecOf(argv[0], frames));
  return PaintAllFrames(display, image, 1) ? 0 : 1;
}

// Frames per second of our side as a whole command.
std::optional<double> OurCommandFps(const char* effect, int depth, int frames, int rounds) {
  const std::vector<std::string> command =
      norv::bench::our_side_command({effect, std::to_string(depth), std::to_string(frames)});
  if (!norv::run_program(command)) return std::nullopt;
  bool ok = true;
  const double seconds = best_seconds(rounds, [&] { ok = norv::run_program(command) && ok; });
  if (!ok) return std::nullopt;
  return frames / seconds;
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
  if (norv::bench::is_our_side(argc, argv)) return OurSide(argc - 2, argv + 2);
  norv::bench::print_timing("ms/frame and x memcpy both in memory; x ffmpeg both whole commands that make their pictures and play the transition once");
  const int frames = argc > 1 ? std::max(2, std::atoi(argv[1])) : 120;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::optional<double> ffmpegWipe = FfmpegFps("wipeleft", frames, rounds);
  const std::optional<double> ffmpegDissolve = FfmpegFps("dissolve", frames, rounds);
  std::printf("%d frames of 640x480; ffmpeg xfade: wipeleft %s fps, dissolve %s fps\n\n", frames,
              Cell(ffmpegWipe, "%.0f").c_str(), Cell(ffmpegDissolve, "%.0f").c_str());
  std::printf("%-9s %5s %10s %8s %9s %12s %12s\n", "effect", "bits", "ms/frame", "ns/px", "fps", "x memcpy",
              "x ffmpeg fps");
  bool failed = false;
  for (int depth : {8, 16}) {
    test::FullScreen display(depth);
    if (!display.ok()) {
      std::fprintf(stderr, "no 640x480 display at %d bits\n", depth);
      return 1;
    }
    const double memcpySeconds = MemcpyFrames(depth / 8, frames, rounds) / frames;
    struct Effect {
      const char* name;
      test::EffectSpec spec;
      std::optional<double> ffmpegFps;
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
      const std::optional<double> commandFps = OurCommandFps(effect.name, depth, frames, rounds);
      if (effect.ffmpegFps && commandFps) versusFfmpeg = *commandFps / *effect.ffmpegFps;
      std::printf("%-9s %5d %10.3f %8.2f %9.0f %12.2f %12s\n", effect.name, depth, perFrame * 1e3,
                  perFrame * 1e9 / kPixels, 1 / perFrame, perFrame / memcpySeconds,
                  Cell(versusFfmpeg, "%.1f").c_str());
    }
  }
  std::printf("\n\"x memcpy\": our time per frame over memcpy of one frame, in memory; \"x ffmpeg fps\": our "
              "command's frames per second over ffmpeg's command's (push beside wipeleft).\n");
  return failed ? 1 : 0;
}
