// binbrowse on a folder of JPEG photographs' stand-ins (ImageMagick plasma, 640 x 480): the
// whole command from start until the picons of the cells in view are loaded and shown, cold
// (no picon cache) and warm (from the cache), beside `convert -define jpeg:size=128x96 -thumbnail 64x48` of the files in
// view. Targets: cold faster than ImageMagick, warm under 0.5 s.
//
//   bench_bin_browse [--photos N]   (1000 photographs)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_commands.h"
#include "bench_counts.h"
#include "bench_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kPrograms = NORV_BENCH_PROGRAM_FOLDER;
// 64 x 48 picons at a pitch of 70 x 54 fill 9 columns and 9 rows of a 640 x 480 window.
constexpr int kInView = 81;

}  // namespace

int main(int argc, char** argv) {
  int photos = 1000;
  for (int i = 1; i + 1 < argc; i += 2)
    if (std::strcmp(argv[i], "--photos") == 0) photos = std::max(1, std::atoi(argv[i + 1]));
  norv::bench::print_timing("whole commands, best of 3");
  const fs::path root = fs::temp_directory_path() / ("bench_bin_browse_" + std::to_string(getpid()));
  const fs::path drive = root / "drive", thumbs = root / "thumbs";
  fs::create_directories(drive / "Photos");
  fs::create_directories(thumbs);
  std::vector<std::string> visible;
  for (int i = 0; i < photos; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%04d.jpg", i);
    const fs::path file = drive / "Photos" / name;
    if (!norv::bench::run_quietly({norv::bench::kConvert, "-seed", std::to_string(i + 1), "-size", "640x480", "plasma:fractal",
                                   "-quality", "90", file.string()})) {
      std::printf("ImageMagick's convert is needed\n");
      return 0;
    }
    if (i < kInView) visible.push_back(file.string());
  }
  setenv("NORV_ROOT", (root / "norv").c_str(), 1);
  setenv("NORV_DRIVE_D", drive.c_str(), 1);
  const std::vector<std::string> browse{kPrograms + "/binbrowse", "D:\\Photos", "--exit-when-loaded"};
  // Told the size wanted before it reads, as the picons' makers know it, ImageMagick decodes each
  // JPEG at a reduced scale as they do, instead of whole.
  std::vector<std::string> convert{norv::bench::kConvert, "-define", "jpeg:size=128x96"};
  convert.insert(convert.end(), visible.begin(), visible.end());
  for (const char* a : {"-thumbnail", "64x48"}) convert.push_back(a);
  convert.push_back((thumbs / "t%d.bmp").string());
  const fs::path cache = drive / "Program Files" / "Norv" / "Cache" / "Icons";
  if (!norv::bench::run_quietly(browse)) {
    std::printf("binbrowse failed\n");
    return 0;
  }
  double cold = 1e30;
  for (int i = 0; i < 3; ++i) {
    std::error_code ignored;
    fs::remove(cache, ignored);
    cold = std::min(cold, norv::bench::best_seconds(1, [&] { norv::bench::run_quietly(browse); }));
  }
  const double warm = norv::bench::best_seconds(3, [&] { norv::bench::run_quietly(browse); });
  const double theirs = norv::bench::best_seconds(3, [&] { norv::bench::run_quietly(convert); });
  std::printf("%d photographs 640x480, %zu in view   binbrowse cold %7.3f s  warm %7.3f s  convert -thumbnail %7.3f s  "
              "ratio cold %.2f\n",
              photos, visible.size(), cold, warm, theirs, theirs / cold);
  std::printf("counts: binbrowse cold beside convert -thumbnail\n");
  norv::bench::print_command_counts("binbrowse", browse, "convert", convert, [&] {
    std::error_code kept;
    fs::remove(cache, kept);
  });
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
