// Mixes 32 KiB blocks of the engine's sound (a 22.05 kHz stereo background under an 11.025 kHz
// 8-bit mono overlay) and prints the microseconds a block takes and its share of the block's
// playing time, beside `sox -m` resampling and mixing the same two files, as a ratio.
//
//   bench_vireo_audio [seconds [work folder]]   (30 s of sound unless given)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/track.h"
#include "bench_support.h"

namespace {

using norv::bench::best_seconds;
using norv::run_program;

constexpr double kBlockSeconds = 32768.0 / 176400.0;

bool MakeTone(const std::string& path, const char* rate, const char* channels, const char* bits, const char* encoding,
              double seconds, const char* frequency) {
  return run_program({"sox", "-D", "-n", "-r", rate, "-c", channels, "-b", bits, "-e", encoding, path, "synth",
                      std::to_string(seconds), "sine", frequency, "vol", "0.5"});
}

}  // namespace

int main(int argc, char** argv) {
  norv::bench::print_timing("ours in-process (mixing blocks in memory); sox as a whole command that also loads and saves");
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 30.0;
  const std::filesystem::path dir =
      argc > 2 ? argv[2] : std::filesystem::temp_directory_path() / "vireo_audio_bench";
  std::filesystem::create_directories(dir);
  const std::string background = (dir / "background.wav").string();
  const std::string overlay = (dir / "overlay.wav").string();
  const std::string mixed = (dir / "mixed.wav").string();
  if (!MakeTone(background, "22050", "2", "16", "signed-integer", seconds, "440") ||
      !MakeTone(overlay, "11025", "1", "8", "unsigned-integer", seconds, "880")) {
    std::fprintf(stderr, "bench_vireo_audio: sox is needed to make the inputs\n");
    return 1;
  }

  const int blocks = int(seconds / kBlockSeconds);
  std::vector<std::int16_t> block(16384);
  const double ours = best_seconds(5, [&] {
    vireo::audio::Track bg, ov;
    if (bg.Open(background.c_str(), true) != 0 || ov.Open(overlay.c_str(), false) != 0) std::exit(1);
    for (int b = 0; b < blocks; ++b) {
      std::fill(block.begin(), block.end(), 0);
      bg.Mix(block);
      if (ov.HasData()) ov.Mix(block);
    }
  });
  const double per_block = ours / blocks;
  std::printf("mixer: %d blocks, %.1f us a block, %.3f%% of a block's playing time\n", blocks, per_block * 1e6,
              100.0 * per_block / kBlockSeconds);

  const std::vector<std::string> sox = {"sox", "-m", "|sox " + background + " -p rate -q 44100",
                                        "|sox " + overlay + " -p rate -q 44100 channels 2", "-b", "16", mixed};
  if (!run_program(sox)) {
    std::fprintf(stderr, "bench_vireo_audio: sox -m failed\n");
    return 1;
  }
  const double theirs = best_seconds(3, [&] { run_program(sox); }) / blocks;
  std::printf("sox -m: %.1f us a block (whole command)\n", theirs * 1e6);
  std::printf("ratio mixer / sox -m: %.3f\n", per_block / theirs);
  return 0;
}
