// Mixes the engine's sound (a 22.05 kHz stereo background under an 11.025 kHz 8-bit mono
// overlay) into 32 KiB blocks of 44.1 kHz stereo and writes them as a WAV file, as a whole
// command, beside `sox -m` resampling and mixing the same two files into the same format, and
// prints the ratio; also the microseconds the mixer takes a block in memory and its share of the
// block's playing time.
//
//   bench_vireo_audio [seconds [work folder]]   (30 s of sound unless given)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/track.h"
#include "bench_commands.h"
#include "bench_counts.h"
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

// Mixes `blocks` blocks of the two files; each block is handed to `take`.
template <class Take>
bool MixBlocks(const std::string& background, const std::string& overlay, int blocks, Take&& take) {
  vireo::audio::Track bg, ov;
  if (bg.Open(background.c_str(), true) != 0 || ov.Open(overlay.c_str(), false) != 0) return false;
  std::vector<std::int16_t> block(16384);
  for (int b = 0; b < blocks; ++b) {
    std::fill(block.begin(), block.end(), 0);
    bg.Mix(block);
    if (ov.HasData()) ov.Mix(block);
    take(block);
  }
  return true;
}

void Put32(std::ofstream& out, std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); }
void Put16(std::ofstream& out, std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); }

// Our side as a command: BACKGROUND OVERLAY BLOCKS OUT.wav.
int OurSide(int argc, char** argv) {
  if (argc != 4) return 2;
  const int blocks = std::atoi(argv[2]);
  std::ofstream out(argv[3], std::ios::binary);
  const std::uint32_t bytes = std::uint32_t(blocks) * 32768u;
  out.write("RIFF", 4), Put32(out, 36 + bytes), out.write("WAVEfmt ", 8), Put32(out, 16);
  Put16(out, 1), Put16(out, 2), Put32(out, 44100), Put32(out, 44100 * 4), Put16(out, 4), Put16(out, 16);
  out.write("data", 4), Put32(out, bytes);
  const bool mixed = MixBlocks(argv[0], argv[1], blocks, [&](const std::vector<std::int16_t>& block) {
    out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 2));
  });
  return mixed && out.good() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (norv::bench::is_our_side(argc, argv)) return OurSide(argc - 2, argv + 2);
  norv::bench::print_timing("both sides whole commands that load both files and save the mix, best of 3; the mixer alone in-process");
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 30.0;
  const std::filesystem::path dir =
      argc > 2 ? argv[2] : std::filesystem::temp_directory_path() / "vireo_audio_bench";
  std::filesystem::create_directories(dir);
  const std::string background = (dir / "background.wav").string();
  const std::string overlay = (dir / "overlay.wav").string();
  const std::string mixed = (dir / "mixed.wav").string(), ours_mixed = (dir / "ours.wav").string();
  if (!MakeTone(background, "22050", "2", "16", "signed-integer", seconds, "440") ||
      !MakeTone(overlay, "11025", "1", "8", "unsigned-integer", seconds, "880")) {
    std::fprintf(stderr, "bench_vireo_audio: sox is needed to make the inputs\n");
    return 1;
  }

  const int blocks = int(seconds / kBlockSeconds);
  bool ok = true;
  const double inMemory = best_seconds(5, [&] {
    ok = MixBlocks(background, overlay, blocks, [](const std::vector<std::int16_t>&) {}) && ok;
  });
  const std::vector<std::string> ours =
      norv::bench::our_side_command({background, overlay, std::to_string(blocks), ours_mixed});
  ok = run_program(ours) && ok;
  const double oursCommand = best_seconds(3, [&] { ok = run_program(ours) && ok; });
  const std::vector<std::string> sox = {"sox", "-m", "|sox " + background + " -p rate -q 44100",
                                        "|sox " + overlay + " -p rate -q 44100 channels 2", "-b", "16", mixed};
  ok = run_program(sox) && ok;
  const double soxCommand = best_seconds(3, [&] { ok = run_program(sox) && ok; });
  if (!ok) {
    std::fprintf(stderr, "bench_vireo_audio: a mix failed\n");
    return 1;
  }
  std::printf("%d blocks of 44.1 kHz stereo (%.0f s)\n", blocks, seconds);
  std::printf("mixer in memory: %.1f us a block, %.3f%% of a block's playing time\n", inMemory / blocks * 1e6,
              100.0 * inMemory / blocks / kBlockSeconds);
  std::printf("%-36s %10s %10s\n", "whole command", "ms", "ratio");
  std::printf("%-36s %10.1f %10.3f\n", "ours: load, mix, save", oursCommand * 1e3, oursCommand / soxCommand);
  std::printf("%-36s %10.1f %10.3f\n", "sox -m: load, resample, mix, save", soxCommand * 1e3, 1.0);
  norv::bench::print_command_counts("ours", ours, "sox -m", sox);
  return 0;
}
