// Times the package sound reduction (WAVE reader, converters, resampler, ADPCM encoder, writer)
// on CD-quality stereo as a whole command (packsound) against sox making the same formats, and
// prints the ratios; the reduction called in-process is shown beside them:
//   35: mono, 4-bit IMA ADPCM, 8000 Hz;  75: mono, 4-bit, 16000 Hz;  95: stereo, 16-bit, 16000 Hz.
// Arguments: [seconds repetitions] (60 3 by default). Each time is the best of the repetitions
// after one untimed run. Under each quality, both commands' system calls, faults and peak memory.
// Without sox only our times are shown.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "tellarion/sound_conversion.h"

namespace {

namespace fs = std::filesystem;
using norv::bench::best_seconds;

void put32(std::ofstream& out, std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); }
void put16(std::ofstream& out, std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); }

// Stereo 16-bit 44.1 kHz: two tones and a little noise, different on each side.
void write_source(const std::string& path, int seconds) {
  const std::uint32_t frames = 44100u * std::uint32_t(seconds), bytes = frames * 4;
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4), put32(out, 36 + bytes), out.write("WAVEfmt ", 8), put32(out, 16);
  put16(out, 1), put16(out, 2), put32(out, 44100), put32(out, 44100 * 4), put16(out, 4), put16(out, 16);
  out.write("data", 4), put32(out, bytes);
  std::vector<std::int16_t> block;
  std::uint32_t noise = 1;
  for (std::uint32_t i = 0; i < frames; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double t = double(i) / 44100;
    block.push_back(std::int16_t(9000 * std::sin(2 * M_PI * 440 * t) + int(noise >> 22) - 512));
    block.push_back(std::int16_t(7000 * std::sin(2 * M_PI * 1230 * t) + int(noise >> 23) - 256));
    if (block.size() == 8192 || i + 1 == frames) {
      out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 2));
      block.clear();
    }
  }
}

std::optional<double> time_command(const std::vector<std::string>& argv, int repetitions) {
  if (!norv::run_program(argv)) return std::nullopt;
  bool failed = false;
  const double seconds = best_seconds(repetitions, [&] { failed = !norv::run_program(argv) || failed; });
  if (failed) return std::nullopt;
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  norv::bench::print_timing("ours (packsound) and sox as whole commands on the same file; ours in-process beside");
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: bench_package_sound [seconds [repetitions]]\n");
    return 2;
  }
  char folder_template[] = "/tmp/bench-package-sound-XXXXXX";
  if (mkdtemp(folder_template) == nullptr) return 2;
  const fs::path folder = folder_template;
  const std::string source = (folder / "source.wav").string();
  write_source(source, seconds);

  struct Quality {
    int quality;
    std::vector<std::string> sox;  // the source and target are added
  };
  const Quality qualities[] = {
      {35, {"-r", "8000", "-c", "1", "-e", "ima-adpcm"}},
      {75, {"-r", "16000", "-c", "1", "-e", "ima-adpcm"}},
      {95, {"-r", "16000", "-c", "2", "-b", "16"}},
  };
  std::printf("%d s of 44.1 kHz stereo 16-bit, best of %d\n", seconds, repetitions);
  std::printf("%-8s %14s %10s %12s %16s\n", "quality", "packsound (s)", "sox (s)", "ours / sox", "in-process (s)");
  int status = 0;
  for (const Quality& q : qualities) {
    const std::string ours_out = (folder / ("ours" + std::to_string(q.quality) + ".wav")).string();
    bool failed = false;
    auto convert = [&] {
      tellarion::SoundConversionPlan plan;
      tellarion::RequestSoundQuality(q.quality, &plan);
      failed = FAILED(tellarion::ConvertSoundFile(source, ours_out, &plan, false)) || failed;
    };
    convert();
    const double in_process = best_seconds(repetitions, convert);
    const std::vector<std::string> packsound = {(fs::path(NORV_BENCH_PROGRAM_FOLDER) / "packsound").string(), source,
                                                ours_out, "--quality", std::to_string(q.quality)};
    const auto ours = time_command(packsound, repetitions);
    if (failed || !ours) status = 1;
    std::vector<std::string> sox = {"sox", "-q", source};
    sox.insert(sox.end(), q.sox.begin(), q.sox.end());
    sox.push_back((folder / ("sox" + std::to_string(q.quality) + ".wav")).string());
    const auto theirs = time_command(sox, repetitions);
    char ours_cell[32] = "-", sox_cell[32] = "-", ratio_cell[32] = "-";
    if (ours) std::snprintf(ours_cell, sizeof ours_cell, "%.3f", *ours);
    if (theirs) std::snprintf(sox_cell, sizeof sox_cell, "%.3f", *theirs);
    if (ours && theirs) std::snprintf(ratio_cell, sizeof ratio_cell, "%.2f", *ours / *theirs);
    std::printf("%-8d %14s %10s %12s %16.3f%s\n", q.quality, ours_cell, sox_cell, ratio_cell, in_process,
                failed || !ours ? "  (failed)" : "");
    if (ours && theirs) norv::bench::print_command_counts("packsound", packsound, "sox", sox);
  }
  fs::remove_all(folder);
  return status;
}
