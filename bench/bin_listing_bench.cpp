// Times the bin browser's listing of a folder and its sort in each mode (name, size, type and
// date order, and the first-character groups), as a whole command printing the names, beside
// `find -printf '%f\n' | sort -f` over the same folder; prints both times and their ratio.
// Target: within 1.5x.
//
//   bench_bin_listing [--count N]   (folders of 10,000 and 100,000 entries)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_commands.h"
#include "bench_support.h"
#include "listing/folder_listing.h"
#include "listing/item_sort.h"

namespace {

namespace fs = std::filesystem;

// Our side: lists D:\ (the folder) and sorts it in `mode`, printing one name a line.
int OurSide(const char* mode) {
  rvx::FolderListing listing;
  if (rvx::ListFolder("D:\\", listing) != S_OK) return 1;
  rvx::SortListing(listing.items, std::atoi(mode), false);
  std::string out;
  for (const auto& item : listing.items) {
    out += item->name;
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

void MakeFolder(const fs::path& folder, int count) {
  fs::create_directories(folder);
  const char* extensions[] = {"jpg", "png", "txt", "wav", "bmp", "doc"};
  for (int i = 0; i < count; ++i) {
    std::string name(1, char('a' + (i * 7) % 26));
    name += std::to_string(i * 7919 % 100003) + "." + extensions[i % 6];
    std::ofstream(folder / name) << std::string(std::size_t(i % 97), 'x');
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (norv::bench::is_our_side(argc, argv)) return argc > 2 ? OurSide(argv[2]) : 1;
  std::vector<int> counts{10000, 100000};
  if (argc > 2 && std::strcmp(argv[1], "--count") == 0) counts = {std::max(1, std::atoi(argv[2]))};
  norv::bench::print_timing("whole commands, output discarded; best of 3");
  const char* modes[] = {"groups", "name", "size", "type", "date"};
  int failures = 0;
  for (const int count : counts) {
    const fs::path folder = fs::temp_directory_path() / ("bench-bin-listing-" + std::to_string(::getpid()));
    MakeFolder(folder, count);
    setenv("NORV_DRIVE_D", folder.c_str(), 1);
    const std::string pipeline = "find '" + folder.string() + "' -mindepth 1 -maxdepth 1 -printf '%f\\n' | sort -f";
    const double theirs =
        norv::bench::best_seconds(3, [&] { norv::bench::run_quietly({"sh", "-c", pipeline}); });
    std::printf("%d entries: find | sort -f %.4f s\n", count, theirs);
    for (int mode = 0; mode < 5; ++mode) {
      bool ran = true;
      const double ours = norv::bench::best_seconds(
          3, [&] { ran = norv::bench::run_quietly(norv::bench::our_side_command({std::to_string(mode)})) && ran; });
      if (!ran) ++failures;
      std::printf("  %-7s %.4f s   ratio %.2f (target: within 1.5)\n", modes[mode], ours, ours / theirs);
    }
    fs::remove_all(folder);
  }
  return failures == 0 ? 0 : 1;
}
