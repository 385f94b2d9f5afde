// Times the picture library's conversion driver against ImageMagick's convert and libvips'
// `vips copy` on the same files, side by side in one run, and prints the ratios:
//   JPEG (width x height) to BMP, PNG to JPEG, TIFF to PNG.
// Arguments: [width height repetitions] (4000 3000 3 by default). Each time is the best of the
// repetitions after one untimed run. A tool that is missing is shown as "-"; the run fails only when pixconv does.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;
using norv::bench::best_seconds;
using norv::run_program;

bool on_path(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    if (access((folders.substr(start, end - start) + "/" + tool).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The best wall time of `repetitions` runs in seconds, or nothing when a run fails. One run
// before them is not timed: it warms the file cache and lets pixconv register the library.
std::optional<double> best_time(const std::vector<std::string>& argv, int repetitions) {
  if (!run_program(argv)) return std::nullopt;
  bool failed = false;
  const double seconds = best_seconds(repetitions, [&] { failed = !run_program(argv) || failed; });
  if (failed) return std::nullopt;
  return seconds;
}

struct Tool {
  const char* name;
  std::vector<std::string> command;  // the input and output are appended
  bool available;
};

std::string cell(const std::optional<double>& seconds) {
  char text[32];
  if (!seconds) return "-";
  std::snprintf(text, sizeof text, "%.3f", *seconds);
  return text;
}

std::string ratio(const std::optional<double>& ours, const std::optional<double>& theirs) {
  char text[32];
  if (!ours || !theirs || *theirs <= 0) return "-";
  std::snprintf(text, sizeof text, "%.2f", *ours / *theirs);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  norv::bench::print_timing("both sides as whole commands on the same files (pixconv beside convert and vips)");
  const int width = argc > 2 ? std::atoi(argv[1]) : 4000;
  const int height = argc > 2 ? std::atoi(argv[2]) : 3000;
  const int repetitions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "usage: bench_pixconv [width height [repetitions]]\n");
    return 2;
  }
  if (!on_path("convert")) {
    std::printf("ImageMagick's convert is needed to make the pictures; nothing timed\n");
    return 0;
  }
  char folderTemplate[] = "/tmp/bench-pixconv-XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) return 2;
  const fs::path folder = folderTemplate;
  // pixconv registers the library in its own settings root, kept apart from the user's.
  fs::create_directories(folder / "root");
  setenv("NORV_ROOT", (folder / "root").c_str(), 1);
  if (std::getenv("NORV_DISPLAY") == nullptr) setenv("NORV_DISPLAY", "headless", 1);
  if (std::getenv("NORV_AUDIO") == nullptr) setenv("NORV_AUDIO", "null", 1);

  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string jpeg = (folder / "picture.jpg").string();
  const std::string png = (folder / "picture.png").string();
  const std::string tiff = (folder / "picture.tif").string();
  // A smooth picture with grain, like a photograph, made once and saved in the three formats.
  if (!run_program({"convert", "-size", size, "gradient:#203040-#e0c080", "-seed", "7", "-attenuate",
            "0.4", "+noise", "Gaussian", "-quality", "90", jpeg}) ||
      !run_program({"convert", jpeg, png}) || !run_program({"convert", jpeg, "-compress", "None", tiff})) {
    std::fprintf(stderr, "making the pictures failed\n");
    return 2;
  }

  const Tool tools[] = {
      {"pixconv", {PIXCONV_PATH}, access(PIXCONV_PATH, X_OK) == 0},
      {"convert", {"convert"}, true},
      {"vips", {"vips", "copy"}, on_path("vips")},
  };
  struct Row {
    const char* what;
    std::string input;
    const char* output;
  };
  const Row rows[] = {
      {"JPEG to BMP", jpeg, "out.bmp"},
      {"PNG to JPEG", png, "out.jpg"},
      {"TIFF to PNG", tiff, "out.png"},
  };
  std::printf("%d x %d pixels, best of %d\n", width, height, repetitions);
  std::printf("%-12s %10s %10s %10s %16s %14s\n", "conversion", "pixconv s", "convert s", "vips s",
              "pixconv/convert", "pixconv/vips");
  bool pixconvFailed = !tools[0].available;
  for (const Row& row : rows) {
    std::optional<double> times[3];
    for (int t = 0; t < 3; ++t) {
      if (!tools[t].available) continue;
      std::vector<std::string> command = tools[t].command;
      command.push_back(row.input);
      command.push_back((folder / (std::string(tools[t].name) + "-" + row.output)).string());
      times[t] = best_time(command, repetitions);
    }
    if (!times[0]) pixconvFailed = true;
    std::printf("%-12s %10s %10s %10s %16s %14s\n", row.what, cell(times[0]).c_str(),
                cell(times[1]).c_str(), cell(times[2]).c_str(), ratio(times[0], times[1]).c_str(),
                ratio(times[0], times[2]).c_str());
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (pixconvFailed) std::fprintf(stderr, "pixconv is missing or failed a conversion\n");
  return pixconvFailed ? 1 : 0;
}
