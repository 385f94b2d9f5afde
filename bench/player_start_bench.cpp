// The player's start on the real clock, headless, from an installed program folder whose engine
// has kept its analysis of the display (one untimed play first):
//   missing show   TellarionPlayer on a show that does not exist, until it has answered and
//                  ended, beside `convert -version` (a program that starts, says something and
//                  ends; ImageMagick by its package's path);
//   normal start   TellarionPlayer on a show file that holds no item: all of a start (the
//                  engine's start with its kept analysis, the show read through it) up to the
//                  play, which such a show stops short of with its message; the whole run of a
//                  show of one picture (entering play mode and showing the frame on the headless
//                  display) is shown too.
// The sides take turns and the medians are compared. Targets: the missing show answered in under
// 50 ms, a normal start under 150 ms.
//
//   bench_player_start [rounds]   (9 unless given)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_commands.h"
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
  const fs::path show = content / "Shows" / "One.tlv", without_items = content / "Shows" / "Empty.tlv";
  write_show(show, "One.jpg");
  std::ofstream(without_items) << "[File ID]\r\nType=Tellarion\r\nVersion=1.1\r\nDate=2026/12/15\r\n\r\n"
                                  "[Show Object]\r\nDuration=0.100000\r\n";
  if (chdir(start.c_str()) != 0) return Fail("no start folder");
  const fs::path player = folder / "TellarionPlayer";
  const std::vector<std::string> missing = {player.string(), (work / "NoSuchShow.tlv").string()};
  const std::vector<std::string> checked = {player.string(), without_items.string()};
  const std::vector<std::string> played = {player.string(), show.string()};
  const std::vector<std::string> peer = {norv::bench::kConvert, "-version"};
  // The first play analyses the display and keeps the analysis; the missing show's run must fail.
  int status = 0;
  if (!norv::bench::run_quietly(played)) return Fail("the player could not play a show of one picture");
  norv::bench::run_quietly(missing, &status);
  if (status != 1) return Fail("the player did not fail on a missing show");
  norv::bench::run_quietly(checked, &status);
  if (status != 1) return Fail("the player did not fail on a show without items");
  if (!norv::bench::run_quietly(peer)) return Fail("convert -version failed");

  norv::bench::print_timing("whole commands, taking turns; medians of the rounds");
  std::vector<double> missing_rounds, peer_rounds, ready_rounds, whole_rounds;
  bool ok = true;
  const auto failing = [&](const std::vector<std::string>& command) {
    return norv::bench::best_seconds(1, [&] {
      int exit_status = 0;
      norv::bench::run_quietly(command, &exit_status);
      ok = ok && exit_status == 1;
    });
  };
  for (int round = 0; round < rounds; ++round) {
    missing_rounds.push_back(failing(missing));
    peer_rounds.push_back(norv::bench::best_seconds(1, [&] { ok = norv::bench::run_quietly(peer) && ok; }));
    ready_rounds.push_back(failing(checked));
    whole_rounds.push_back(norv::bench::best_seconds(1, [&] { ok = norv::bench::run_quietly(played) && ok; }));
  }
  if (chdir("/") != 0) ok = false;
  std::error_code error;
  fs::remove_all(work, error);
  if (!ok) return Fail("a run failed");
  const double answer = norv::bench::median_seconds(missing_rounds), version = norv::bench::median_seconds(peer_rounds);
  const double ready = norv::bench::median_seconds(ready_rounds), whole = norv::bench::median_seconds(whole_rounds);
  std::printf("headless on the real clock, %d rounds\n", rounds);
  std::printf("%-44s %10s %10s\n", "run", "ms", "ratio");
  std::printf("%-44s %10.1f %10.2f   (target < 50 ms)\n", "player on a missing show, answered and ended", answer * 1e3,
              answer / version);
  std::printf("%-44s %10.1f %10.2f\n", "convert -version", version * 1e3, 1.0);
  std::printf("%-44s %10.1f %10s   (target < 150 ms)\n", "normal start: engine, show read, answered", ready * 1e3,
              "");
  std::printf("%-44s %10.1f %10s   (with the display's play mode and frame)\n", "a show of one picture, whole run",
              whole * 1e3, "");
  return 0;
}
