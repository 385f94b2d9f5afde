// The picture browser's search: a tree of 50,000 files of which 5,000 are pictures, searched for
// ".jpg" with one shortcut written per picture into a results folder (spread by 500), beside
// `find -iname '*.jpg'` over the same tree; both sides as whole commands (target: within 2x).
//   bench_picture_search [--files N] [--pictures N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_commands.h"
#include "bench_support.h"
#include "search/search_pictures.h"
#include "win/com.h"

namespace {

namespace fs = std::filesystem;

int Fail(const char* what) {
  std::fprintf(stderr, "bench_picture_search: %s\n", what);
  return 1;
}

// Our side: one search from `tree` into `results` (which the caller made fresh).
int Search(const std::string& tree, const std::string& results) {
  if (FAILED(CoInitialize(nullptr))) return 1;
  imageroamer::SearchRequest request;
  request.start = "C:" + tree;
  request.results = "C:" + results;
  for (std::string* path : {&request.start, &request.results})
    for (char& c : *path)
      if (c == '/') c = '\\';
  request.extensions = {".jpg"};
  const int result = imageroamer::SearchPictures(request);
  CoUninitialize();
  return result == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (norv::bench::is_our_side(argc, argv)) return argc == 4 ? Search(argv[2], argv[3]) : 2;
  int files = 50000, pictures = 5000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--files") == 0 && (files = std::atoi(argv[i + 1])) > 0) continue;
    if (std::strcmp(argv[i], "--pictures") == 0 && (pictures = std::atoi(argv[i + 1])) >= 0) continue;
    return Fail("usage: bench_picture_search [--files N] [--pictures N]");
  }
  if (pictures > files) return Fail("more pictures than files");
  const fs::path folder = fs::temp_directory_path() / "bench_picture_search";
  fs::remove_all(folder);
  const fs::path tree = folder / "tree", results = folder / "results";
  // 100 files a folder, ten folders a level; every tenth file a picture until there are enough.
  const int every = std::max(1, files / std::max(1, pictures));
  int made_pictures = 0;
  for (int i = 0; i < files; ++i) {
    const fs::path where = tree / ("d" + std::to_string(i / 1000)) / ("e" + std::to_string(i / 100 % 10));
    if (i % 100 == 0) fs::create_directories(where);
    const bool picture = made_pictures < pictures && i % every == 0;
    made_pictures += picture ? 1 : 0;
    std::ofstream(where / ("f" + std::to_string(i) + (picture ? ".jpg" : ".txt"))) << "x";
  }

  norv::bench::print_timing("both sides as whole commands, taking turns; medians of 5 rounds");
  bool searched = true, found = true;
  // The previous round's shortcuts are removed before each round, outside the timing: find
  // has nothing to clear either.
  std::vector<double> ours_rounds, theirs_rounds;
  for (int round = 0; round < 5; ++round) {
    fs::remove_all(results);
    ours_rounds.push_back(norv::bench::best_seconds(1, [&] {
      searched = norv::bench::run_quietly(norv::bench::our_side_command({tree.string(), results.string()})) && searched;
    }));
    theirs_rounds.push_back(norv::bench::best_seconds(1, [&] {
      found = norv::bench::run_quietly({"find", tree.string(), "-iname", "*.jpg"}) && found;
    }));
  }
  const double ours = norv::bench::median_seconds(ours_rounds), theirs = norv::bench::median_seconds(theirs_rounds);
  if (!searched) return Fail("our search failed");
  if (!found) return Fail("find failed");
  std::printf("search of %d files with %d pictures, shortcuts written: ours %.1f ms, find -iname %.1f ms, ratio %.2fx "
              "(target within 2x)\n",
              files, made_pictures, ours * 1000, theirs * 1000, ours / theirs);
  fs::remove_all(folder);
  return 0;
}
