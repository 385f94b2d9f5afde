// Times how long the suite's command-line programs take to start and stop doing nothing (run
// without arguments, they print their usage and exit) beside `unzip -v` and `sox --version`, the
// public tools whose work ours is compared with elsewhere, and prints the ratios. Nearly all of a
// no-op run is the dynamic loader mapping the libraries a program links. Target: under 20 ms.
//
//   bench_startup [runs]   (21 unless given; medians and bests of the runs)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_commands.h"
#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

struct Timing {
  double median = 0;
  double best = 0;
};

// Runs the command `runs` times (after one untimed run that warms the page cache); nothing when
// it cannot be started.
std::optional<Timing> time_command(const std::vector<std::string>& command, int runs) {
  if (!norv::bench::ran_quietly(command)) return std::nullopt;
  std::vector<double> times;
  bool started = true;
  for (int i = 0; i < runs; ++i)
    times.push_back(norv::bench::best_seconds(1, [&] { started = norv::bench::ran_quietly(command) && started; }));
  if (!started) return std::nullopt;
  std::sort(times.begin(), times.end());
  return Timing{times[times.size() / 2], times.front()};
}

}  // namespace

int main(int argc, char** argv) {
  norv::bench::print_timing("every side a whole command with its output discarded; median and best of the runs");
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  // A state folder of their own, so that no program touches the machine's.
  const fs::path root = fs::temp_directory_path() / ("bench-startup-" + std::to_string(::getpid()));
  fs::create_directories(root);
  setenv("NORV_ROOT", root.c_str(), 1);
  setenv("NORV_DISPLAY", "headless", 1);
  setenv("NORV_AUDIO", "null", 1);

  const std::optional<Timing> unzip = time_command({"unzip", "-v"}, runs);
  const std::optional<Timing> sox = time_command({"sox", "--version"}, runs);
  const auto cell = [](const std::optional<Timing>& peer, double ours) {
    char text[32] = "-";
    if (peer) std::snprintf(text, sizeof text, "%.2f", ours / peer->median);
    return std::string(text);
  };
  std::printf("%-22s %12s %10s %14s %12s\n", "program (no arguments)", "median ms", "best ms", "x unzip -v",
              "x sox");
  if (unzip) std::printf("%-22s %12.2f %10.2f %14s %12s\n", "unzip -v", unzip->median * 1e3, unzip->best * 1e3, "1.00", "");
  if (sox) std::printf("%-22s %12.2f %10.2f %14s %12s\n", "sox --version", sox->median * 1e3, sox->best * 1e3, "", "1.00");
  int status = 0;
  for (const char* program : {"pixconv", "selfopener", "packsound", "packshow", "regtool", "rjv", "fxplay"}) {
    const fs::path path = fs::path(NORV_BENCH_PROGRAM_FOLDER) / program;
    if (!fs::exists(path)) {
      std::printf("%-22s %12s   (not built)\n", program, "-");
      continue;
    }
    const std::optional<Timing> ours = time_command({path.string()}, runs);
    if (!ours) {
      std::printf("%-22s %12s   (could not be started)\n", program, "-");
      status = 1;
      continue;
    }
    std::printf("%-22s %12.2f %10.2f %14s %12s\n", program, ours->median * 1e3, ours->best * 1e3,
                cell(unzip, ours->median).c_str(), cell(sox, ours->median).c_str());
  }
  std::printf("\nratios are medians over medians; target: every program under 20 ms\n");
  std::error_code error;
  fs::remove_all(root, error);
  return status;
}
