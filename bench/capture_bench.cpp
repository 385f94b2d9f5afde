// Times the demo show played headless on the virtual clock by the player, as the main job plays
// it, with every presented frame captured as PNG (NORV_CAPTURE) and without, and prints the
// ratio. The two runs take turns and the medians are compared. Target: the captured run within
// 3x of the uncaptured one.
//
//   bench_capture [rounds]   (5 unless given; the median of the rounds)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_commands.h"
#include "bench_counts.h"
#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPrograms = NORV_BENCH_PROGRAM_FOLDER;
const fs::path kSources = NORV_BENCH_SOURCE_FOLDER;

// A program folder of the player and its servers, registered in this run's own registry as the
// demo command registers them, so that the build's folder keeps no log or state of ours.
bool install_player(const fs::path& folder) {
  fs::create_directories(folder);
  std::error_code error;
  for (const char* file : {"TellarionPlayer", "vireo.so", "pixvert2.so", "zxr_mmx.so"}) {
    fs::copy_file(kPrograms / file, folder / file, fs::copy_options::overwrite_existing, error);
    if (error) {
      std::fprintf(stderr, "cannot copy %s: %s\n", file, error.message().c_str());
      return false;
    }
    if (fs::path(file).extension() == ".so" &&
        !norv::run_program({(kPrograms / "regsvr32").string(), "/s", (folder / file).string()}))
      return false;
  }
  return norv::run_program({"bash", (kSources / "tools" / "register-player.sh").string(), folder.string(),
                            (kPrograms / "content").string(), (kPrograms / "regtool").string()});
}

std::size_t count_frames(const fs::path& folder) {
  std::error_code error;
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".png") ++count;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  norv::bench::print_timing(
      "both sides the same whole command (the player on the demo show), taking turns; medians of the rounds");
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path show = kPrograms / "content" / "Shows" / "Demo.tlv";
  if (!fs::exists(show)) {
    std::fprintf(stderr, "no demo show at %s: build the content first\n", show.c_str());
    return 1;
  }
  const fs::path work = fs::temp_directory_path() / ("bench-capture-" + std::to_string(::getpid()));
  const fs::path player = work / "player", start = work / "start", frames = work / "frames";
  fs::create_directories(start);
  setenv("NORV_ROOT", (work / "root").c_str(), 1);
  setenv("NORV_DISPLAY", "headless", 1);
  setenv("NORV_CLOCK", "virtual", 1);
  setenv("NORV_AUDIO", ("file:" + (work / "sound.wav").string()).c_str(), 1);
  unsetenv("NORV_CAPTURE");
  if (!install_player(player)) {
    std::fprintf(stderr, "the player could not be installed\n");
    return 1;
  }
  // The engine keeps its analysis of the display in the folder it starts in; the first play
  // makes it, and is not timed.
  if (chdir(start.c_str()) != 0) return 1;
  const std::vector<std::string> play = {(player / "TellarionPlayer").string(), show.string()};
  bool ok = norv::bench::run_quietly(play);

  // The two runs take turns, so that a busy moment of the machine falls on both alike.
  std::vector<double> plain_rounds, capturing_rounds;
  std::size_t captured = 0;
  for (int round = 0; round < rounds; ++round) {
    unsetenv("NORV_CAPTURE");
    plain_rounds.push_back(norv::bench::best_seconds(1, [&] { ok = norv::bench::run_quietly(play) && ok; }));
    std::error_code error;
    fs::remove_all(frames, error);
    setenv("NORV_CAPTURE", frames.c_str(), 1);
    capturing_rounds.push_back(norv::bench::best_seconds(1, [&] { ok = norv::bench::run_quietly(play) && ok; }));
    captured = count_frames(frames);
  }
  const double plain = norv::bench::median_seconds(plain_rounds);
  const double capturing = norv::bench::median_seconds(capturing_rounds);
  unsetenv("NORV_CAPTURE");
  const norv::bench::Counts plain_counts = norv::bench::count_command(play);
  setenv("NORV_CAPTURE", frames.c_str(), 1);
  const norv::bench::Counts capturing_counts = norv::bench::count_command(play, [&] {
    std::error_code ignored;
    fs::remove_all(frames, ignored);
  });
  unsetenv("NORV_CAPTURE");
  if (chdir("/") != 0) ok = false;
  std::error_code error;
  fs::remove_all(work, error);
  if (!ok || captured == 0) {
    std::fprintf(stderr, "a play failed or captured nothing\n");
    return 1;
  }
  std::printf("the demo show, headless on the virtual clock, median of %d rounds\n", rounds);
  std::printf("%-34s %10s %10s\n", "run", "s", "ratio");
  std::printf("%-34s %10.3f %10.2f\n", "without capture", plain, 1.0);
  std::printf("%-34s %10.3f %10.2f   (%zu frames; target <= 3)\n", "every frame captured as PNG", capturing,
              capturing / plain, captured);
  norv::bench::print_counts("captured", capturing_counts, "plain", plain_counts);
  norv::bench::print_counts_reason("the captured run also encodes every frame as PNG and writes it, on a thread of its own");
  return 0;
}
