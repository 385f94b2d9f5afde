// Times the picture library's conversion driver against ImageMagick's convert and libvips on
// the same files, side by side in one run, and prints the ratios:
//   JPEG (width x height) to BMP, PNG to JPEG, TIFF to PNG.
// Arguments: [width height runs] (4000 3000 5 by default). After one untimed run of each tool,
// the tools take turns run after run and each time is the median of its runs, so a busy moment
// of the machine falls on all sides alike. PNG is written by all three at the settings of our
// writer (zlib level 6, libpng's adaptive choice among all five row filters, Adam7 interlacing);
// their output sizes are printed to show it. A tool that is missing is shown as "-"; the run
// fails only when pixconv does. Under each row, pixconv's system calls, faults and peak memory
// beside each tool's, for the same conversion of the same file.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"

namespace {

namespace fs = std::filesystem;
using norv::bench::best_seconds;
using norv::run_program;

bool on_path(const std::string& tool) {
  if (tool.find('/') != std::string::npos) return access(tool.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    if (access((folders.substr(start, end - start) + "/" + tool).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The wall time of one run in seconds, or nothing when it fails.
std::optional<double> timed_run(const std::vector<std::string>& argv) {
  bool ran = false;
  const double seconds = best_seconds(1, [&] { ran = run_program(argv); });
  if (!ran) return std::nullopt;
  return seconds;
}


std::string megabytes(const fs::path& file) {
  std::error_code error;
  const auto bytes = fs::file_size(file, error);
  char text[32];
  if (error) return "-";
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / 1e6);
  return text;
}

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
  norv::bench::print_timing(
      "every side a whole command on the same files (pixconv beside convert and vips), taking turns; medians");
  const int width = argc > 2 ? std::atoi(argv[1]) : 4000;
  const int height = argc > 2 ? std::atoi(argv[2]) : 3000;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "usage: bench_pixconv [width height [runs]]\n");
    return 2;
  }
  if (!on_path(norv::bench::kConvert)) {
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
  if (!run_program({norv::bench::kConvert, "-size", size, "gradient:#203040-#e0c080", "-seed", "7", "-attenuate",
            "0.4", "+noise", "Gaussian", "-quality", "90", jpeg}) ||
      !run_program({norv::bench::kConvert, jpeg, png}) || !run_program({norv::bench::kConvert, jpeg, "-compress", "None", tiff})) {
    std::fprintf(stderr, "making the pictures failed\n");
    return 2;
  }

  const bool pixconvThere = access(PIXCONV_PATH, X_OK) == 0;
  const bool vipsThere = on_path("vips");
  // Each tool's command for one conversion, the input and output appended. Our writers keep
  // libjpeg's quality 75 and libpng's defaults with interlacing; the others are told to do the
  // same (ImageMagick's PNG quality 65: zlib level 6, adaptive filtering).
  struct Row {
    const char* what;
    std::string input;
    const char* output;
    std::vector<std::string> commands[3];  // pixconv, convert, vips
  };
  const Row rows[] = {
      {"JPEG to BMP", jpeg, "out.bmp", {{PIXCONV_PATH}, {norv::bench::kConvert}, {"vips", "copy"}}},
      {"PNG to JPEG", png, "out.jpg", {{PIXCONV_PATH}, {norv::bench::kConvert, "-quality", "75"}, {"vips", "copy"}}},
      {"TIFF to PNG", tiff, "out.png",
       {{PIXCONV_PATH},
        {norv::bench::kConvert, "-quality", "65", "-interlace", "PNG"},
        {"vips", "pngsave", "--compression", "6", "--filter", "all", "--interlace"}}},
  };
  const char* names[3] = {"pixconv", "convert", "vips"};
  const bool available[3] = {pixconvThere, true, vipsThere};
  std::printf("%d x %d pixels, median of %d alternated runs; PNG written by all at zlib level 6, "
              "adaptive filters, interlaced\n", width, height, runs);
  std::printf("%-12s %10s %10s %10s %16s %14s %22s\n", "conversion", "pixconv s", "convert s", "vips s",
              "pixconv/convert", "pixconv/vips", "MB pixconv/conv/vips");
  bool pixconvFailed = !pixconvThere;
  for (const Row& row : rows) {
    std::vector<std::string> commands[3];
    std::vector<double> times[3];
    bool failed[3] = {};
    for (int t = 0; t < 3; ++t) {
      commands[t] = row.commands[t];
      if (t == 2 && commands[t][1] == "pngsave") {
        // vips takes the file names before the options.
        commands[t].insert(commands[t].begin() + 2, {row.input, (folder / ("vips-" + std::string(row.output))).string()});
      } else {
        commands[t].push_back(row.input);
        commands[t].push_back((folder / (std::string(names[t]) + "-" + row.output)).string());
      }
      // Not timed: warms the file cache and lets pixconv register the library.
      failed[t] = !available[t] || !run_program(commands[t]);
    }
    for (int run = 0; run < runs; ++run)
      for (int t = 0; t < 3; ++t) {
        if (failed[t]) continue;
        const std::optional<double> seconds = timed_run(commands[t]);
        failed[t] = !seconds;
        if (seconds) times[t].push_back(*seconds);
      }
    std::optional<double> medians[3];
    for (int t = 0; t < 3; ++t)
      if (!failed[t] && !times[t].empty()) medians[t] = norv::bench::median_seconds(times[t]);
    if (!medians[0]) pixconvFailed = true;
    std::string sizes;
    for (int t = 0; t < 3; ++t) {
      if (t > 0) sizes += '/';
      sizes += megabytes(folder / (std::string(names[t]) + "-" + row.output));
    }
    std::printf("%-12s %10s %10s %10s %16s %14s %22s\n", row.what, cell(medians[0]).c_str(),
                cell(medians[1]).c_str(), cell(medians[2]).c_str(), ratio(medians[0], medians[1]).c_str(),
                ratio(medians[0], medians[2]).c_str(), sizes.c_str());
    if (medians[0]) {
      const norv::bench::Counts ours = norv::bench::count_command(commands[0]);
      for (int t = 1; t < 3; ++t)
        if (medians[t]) norv::bench::print_counts("pixconv", ours, names[t], norv::bench::count_command(commands[t]));
      norv::bench::print_counts_reason(
          "ours loads the layer and the picture library, whose list of translators is read from the registry, "
          "a database shared between processes (about 300 reads, each in a transaction of two lock calls); "
          "convert reads its configuration from files");
    }
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (pixconvFailed) std::fprintf(stderr, "pixconv is missing or failed a conversion\n");
  return pixconvFailed ? 1 : 0;
}
