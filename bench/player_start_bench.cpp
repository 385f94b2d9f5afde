// The player's start on the real clock, headless, from an installed program folder whose engine
// has kept its analysis of the display (one untimed play first):
//   missing show   TellarionPlayer on a show that does not exist, until it has answered and
//                  ended, beside `convert -version` (a program that starts, says something and
//                  ends; ImageMagick by its package's path);
//   first frame    TellarionPlayer on a show of one picture, from the moment it is started to
//                  the first presented frame that shows the picture (the fade-in's first slice,
//                  seen at the next vertical blank): every frame is captured, and the capture's
//                  name carries the time of the blank on the monotonic clock, which this program
//                  reads as well. The show's
//                  header pause (1,000 ms, before the first picture) is part of that time and is
//                  shown apart; the start's own work is the rest.
// The sides take turns and the medians are compared. Targets: the missing show answered in under
// 50 ms; the first frame, less the header pause, within 3x `convert -version` and under 300 ms.
// Beside the times: each side's system calls, page faults and peak memory.
//
//   bench_player_start [rounds]   (9 unless given)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_commands.h"
#include "bench_counts.h"
#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPrograms = NORV_BENCH_PROGRAM_FOLDER;
const fs::path kSources = NORV_BENCH_SOURCE_FOLDER;

int Fail(const std::string& what) {
  std::fprintf(stderr, "bench_player_start: %s\n", what.c_str());
  return 1;
}

// A program folder of the player and its servers, registered in this run's own registry as the
// player's installer registers them, with `content` as the suite's content folder.
bool InstallPlayer(const fs::path& folder, const fs::path& content) {
  fs::create_directories(folder);
  for (const char* file : {"TellarionPlayer", "vireo.so", "pixvert2.so", "zxr_mmx.so"}) {
    std::error_code error;
    fs::copy_file(kPrograms / file, folder / file, fs::copy_options::overwrite_existing, error);
    if (error) return false;
    if (fs::path(file).extension() == ".so" &&
        !norv::run_program({(kPrograms / "regsvr32").string(), "/s", (folder / file).string()}))
      return false;
  }
  return norv::run_program({"bash", (kSources / "tools" / "register-player.sh").string(), folder.string(),
                            content.string(), (kPrograms / "regtool").string()});
}

// The show's pause after its header, before its first picture.
constexpr double kHeaderPauseSeconds = 1.0;

// The monotonic time, in seconds, of the first frame captured into `frames` that is not wholly
// black (the fade-in's first step), or a negative number when there is none.
double FirstPictureFrame(const fs::path& frames) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(frames)) names.push_back(entry.path());
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    // flip-<sequence>-<microseconds>.png
    const std::string stem = name.stem().string();
    const std::size_t dash = stem.rfind('-');
    if (dash == std::string::npos) continue;
    const std::string brightest =
        norv::program_output({norv::bench::kConvert, name.string(), "-format", "%[max]", "info:"});
    if (std::atof(brightest.c_str()) > 0) return std::atof(stem.c_str() + dash + 1) / 1e6;
  }
  return -1;
}

double MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const fs::path work = fs::temp_directory_path() / ("bench-player-start-" + std::to_string(::getpid()));
  const fs::path folder = work / "player", content = work / "content", start = work / "start";
  fs::create_directories(content / "Shows");
  fs::create_directories(content / "Pictures");
  fs::create_directories(start);
  setenv("NORV_ROOT", (work / "root").c_str(), 1);
  setenv("NORV_DISPLAY", "headless", 1);
  setenv("NORV_CLOCK", "real", 1);
  setenv("NORV_AUDIO", "null", 1);
  unsetenv("NORV_CAPTURE");
  if (!InstallPlayer(folder, content)) return Fail("the player could not be installed");
  const fs::path picture = content / "Pictures" / "One.jpg";
  if (!norv::run_program({norv::bench::kConvert, "-size", "640x480", "plasma:fractal", "-quality", "90",
                          picture.string()}))
    return Fail("ImageMagick could not make the picture");
  const auto write_show = [&](const fs::path& show, const char* picture_name) {
    std::ofstream(show) << "[File ID]\r\nType=Tellarion\r\nVersion=1.1\r\nDate=2026/12/15\r\n\r\n[Show Object]\r\n"
                           "Duration=0.100000\r\n\r\n[Object 0]\r\nDuration=0.100000\r\nFilename=..\\Pictures\\"
                        << picture_name << "\r\nType=2\r\n";
  };
  const fs::path show = content / "Shows" / "One.tlv", frames = work / "frames";
  write_show(show, "One.jpg");
  if (chdir(start.c_str()) != 0) return Fail("no start folder");
  const fs::path player = folder / "TellarionPlayer";
  const std::vector<std::string> missing = {player.string(), (work / "NoSuchShow.tlv").string()};
  const std::vector<std::string> played = {player.string(), show.string()};
  const std::vector<std::string> peer = {norv::bench::kConvert, "-version"};
  // The first play analyses the display and keeps the analysis; the missing show's run must fail.
  int status = 0;
  if (!norv::bench::run_quietly(played)) return Fail("the player could not play a show of one picture");
  norv::bench::run_quietly(missing, &status);
  if (status != 1) return Fail("the player did not fail on a missing show");
  if (!norv::bench::run_quietly(peer)) return Fail("convert -version failed");

  norv::bench::print_timing("whole commands, taking turns; medians of the rounds");
  std::vector<double> missing_rounds, peer_rounds, frame_rounds;
  bool ok = true;
  for (int round = 0; round < rounds; ++round) {
    missing_rounds.push_back(norv::bench::best_seconds(1, [&] {
      int exit_status = 0;
      norv::bench::run_quietly(missing, &exit_status);
      ok = ok && exit_status == 1;
    }));
    peer_rounds.push_back(norv::bench::best_seconds(1, [&] { ok = norv::bench::run_quietly(peer) && ok; }));
    fs::remove_all(frames);
    fs::create_directories(frames);
    setenv("NORV_CAPTURE", frames.c_str(), 1);
    const double started = MonotonicSeconds();
    ok = norv::bench::run_quietly(played) && ok;
    unsetenv("NORV_CAPTURE");
    const double first = FirstPictureFrame(frames);
    if (first < 0) {
      ok = false;
      break;
    }
    frame_rounds.push_back(first - started);
  }
  const auto missing_counts = norv::bench::count_command(missing), peer_counts = norv::bench::count_command(peer);
  const auto played_counts = norv::bench::count_command(played);
  if (chdir("/") != 0) ok = false;
  std::error_code error;
  fs::remove_all(work, error);
  if (!ok) return Fail("a run failed, or no captured frame showed the picture");
  const double answer = norv::bench::median_seconds(missing_rounds), version = norv::bench::median_seconds(peer_rounds);
  const double frame = norv::bench::median_seconds(frame_rounds), own = frame - kHeaderPauseSeconds;
  std::printf("headless on the real clock, %d rounds\n", rounds);
  std::printf("%-48s %10s %10s\n", "run", "ms", "ratio");
  std::printf("%-48s %10.1f %10.2f   (target < 50 ms)\n", "player on a missing show, answered and ended", answer * 1e3,
              answer / version);
  std::printf("%-48s %10.1f %10.2f\n", "convert -version", version * 1e3, 1.0);
  std::printf("%-48s %10.1f %10s\n", "a show of one picture, started to first frame", frame * 1e3, "");
  std::printf("%-48s %10.1f %10s\n", "  of which the show's header pause", kHeaderPauseSeconds * 1e3, "");
  std::printf("%-48s %10.1f %10.2f   (target within 3x and < 300 ms)\n", "  the start's own work", own * 1e3,
              own / version);
  std::printf("counts: the missing show beside convert -version\n");
  norv::bench::print_counts("ours", missing_counts, "convert", peer_counts);
  std::printf("counts: the whole show of one picture (not captured) beside convert -version\n");
  norv::bench::print_counts("ours", played_counts, "convert", peer_counts);
  norv::bench::print_counts_reason(
      "the show plays on for seconds after its first frame (the fade-in and -out, the picture's own time), its "
      "sound thread mixing every few milliseconds (the futex calls) and each registry read a locked read of the "
      "shared database (the fcntl calls); convert -version only starts and prints");
  return 0;
}
