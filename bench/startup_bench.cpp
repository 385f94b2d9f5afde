// Times how long the suite's command-line programs take to start and stop doing nothing (run
// without arguments, they print their usage and exit) beside `unzip -v` and `sox --version`, the
// public tools whose work ours is compared with elsewhere, and prints the ratios. Nearly all of a
// no-op run is the dynamic loader mapping the libraries a program links. Target: under 20 ms.
// Every round runs each command once, in turn, so that a busy moment of the machine falls on
// all of them alike.
//
//   bench_startup [runs]   (21 unless given; medians and bests of the runs)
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

struct Command {
  std::string name;
  std::vector<std::string> argv;
  bool ours = false;
  bool started = true;  // false once a run could not start it
  std::vector<double> times;
  double median() const { return norv::bench::median_seconds(times); }
  double best() const { return times.empty() ? 0 : *std::min_element(times.begin(), times.end()); }
};

}  // namespace

int main(int argc, char** argv) {
  norv::bench::print_timing(
      "every side a whole command with its output discarded, the commands taking turns; median and best of the runs");
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  // A state folder of their own, so that no program touches the machine's.
  const fs::path root = fs::temp_directory_path() / ("bench-startup-" + std::to_string(::getpid()));
  fs::create_directories(root);
  setenv("NORV_ROOT", root.c_str(), 1);
  setenv("NORV_DISPLAY", "headless", 1);
  setenv("NORV_AUDIO", "null", 1);

  std::vector<Command> commands{{"unzip -v", {"unzip", "-v"}}, {"sox --version", {"sox", "--version"}}};
  std::vector<std::string> missing;
  for (const char* program : {"pixconv", "selfopener", "packsound", "packshow", "regtool", "rjv", "fxplay"}) {
    const fs::path path = fs::path(NORV_BENCH_PROGRAM_FOLDER) / program;
    if (fs::exists(path)) commands.push_back({program, {path.string()}, true});
    else missing.push_back(program);
  }
  // One untimed run each warms the page cache.
  for (Command& command : commands) command.started = norv::bench::ran_quietly(command.argv);
  for (int run = 0; run < runs; ++run)
    for (Command& command : commands) {
      if (!command.started) continue;
      bool ran = true;
      command.times.push_back(norv::bench::best_seconds(1, [&] { ran = norv::bench::ran_quietly(command.argv); }));
      command.started = ran;
    }

  const Command& unzip = commands[0];
  const Command& sox = commands[1];
  const auto cell = [](const Command& peer, double ours) {
    char text[32] = "-";
    if (peer.started && peer.median() > 0) std::snprintf(text, sizeof text, "%.2f", ours / peer.median());
    return std::string(text);
  };
  std::printf("%-22s %12s %10s %14s %12s\n", "program (no arguments)", "median ms", "best ms", "x unzip -v",
              "x sox");
  if (unzip.started)
    std::printf("%-22s %12.2f %10.2f %14s %12s\n", "unzip -v", unzip.median() * 1e3, unzip.best() * 1e3, "1.00", "");
  if (sox.started)
    std::printf("%-22s %12.2f %10.2f %14s %12s\n", "sox --version", sox.median() * 1e3, sox.best() * 1e3, "", "1.00");
  int status = 0;
  for (const Command& command : commands) {
    if (!command.ours) continue;
    if (!command.started) {
      std::printf("%-22s %12s   (could not be started)\n", command.name.c_str(), "-");
      status = 1;
      continue;
    }
    std::printf("%-22s %12.2f %10.2f %14s %12s\n", command.name.c_str(), command.median() * 1e3, command.best() * 1e3,
                cell(unzip, command.median()).c_str(), cell(sox, command.median()).c_str());
  }
  for (const std::string& program : missing) std::printf("%-22s %12s   (not built)\n", program.c_str(), "-");
  std::printf("\nratios are medians over medians; target: every program under 20 ms\n");
  if (unzip.started) {
    const norv::bench::Counts peer = norv::bench::count_command(unzip.argv);
    for (const Command& command : commands) {
      if (!command.ours || !command.started) continue;
      std::printf("counts: %s beside unzip -v\n", command.name.c_str());
      norv::bench::print_counts(command.name.c_str(), norv::bench::count_command(command.argv), "unzip -v", peer);
      norv::bench::print_counts_reason(
          command.name == "selfopener"
              ? "ours loads the layer (its library and the 13 it needs, about 150 of the loader's calls), then looks "
                "for its package in its own file, opens the registry and loads two fonts for its message"
              : "ours loads the layer (its library and the 13 it needs: about 150 of the loader's calls, most of "
                "the mmap, openat and newfstatat), unzip only the C library and libbz2");
    }
  }
  std::error_code error;
  fs::remove_all(root, error);
  return status;
}
