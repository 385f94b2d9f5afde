// The picture browser's search: a tree of 50,000 files of which 5,000 are pictures, searched for
// ".jpg" with one shortcut written per picture into a results folder (spread by 500), beside a
// short Python script that does the same file work: it walks the same tree (each folder once,
// no link followed), picks the pictures by name, reads each picture's status for its shortcut,
// knows the shortcuts already there from one listing of the results folder (as ours does, so
// that neither asks for a shortcut's status before writing it), writes the same shortcut bytes
// through a temporary file renamed into place, and spreads the shortcuts into the same
// sub-folders. The bench checks that both sides leave the same files with the same bytes. Ours
// does a little more for each file, as its layer promises: it reads a picture's stored attributes
// with its status, looks each new name up without case, and asks before each move whether anyone
// holds the shortcut without sharing deletion. Both sides are whole commands, taking turns;
// target: within 1.5x.
//   bench_picture_search [--files N] [--pictures N] [--rounds N]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench_commands.h"
#include "bench_counts.h"
#include "bench_support.h"
#include "search/search_pictures.h"
#include "win/com.h"

namespace {

namespace fs = std::filesystem;

// The peer: the tree and the results folder as host paths; Windows paths are "C:" and the host
// path with backslashes, as our side names them.
constexpr const char* kPeerScript = R"PY(import os, struct, sys

EPOCH = 116444736000000000
tree, results = sys.argv[1], sys.argv[2]

def windows(path):
    return "C:" + path.replace("/", "\\")

def counted(text):
    wide = text.encode("utf-16-le")
    return struct.pack("<H", len(wide) // 2) + wide

def shortcut(picture, info):
    target = windows(picture)
    folder, name = target.rsplit("\\", 1)
    volume = struct.pack("<IIII", 0x11, 3, 0, 0x10) + b"\0"
    path = target.encode("ascii") + b"\0"
    info_at = 0x1C
    block = struct.pack("<IIIIIII", info_at + len(volume) + len(path) + 1, info_at, 1, info_at,
                        info_at + len(volume), 0, info_at + len(volume) + len(path)) + volume + path + b"\0"
    attributes = 0x20 | (0 if info.st_mode & 0o222 else 0x01)
    times = [t // 100 + EPOCH for t in (info.st_ctime_ns, info.st_atime_ns, info.st_mtime_ns)]
    header = struct.pack("<I16sIIQQQIiIH10x", 0x4C, bytes.fromhex("0114020000000000c000000000000046"),
                         0x96, attributes, *times, info.st_size & 0xFFFFFFFF, 0, 1, 0)
    return header + block + counted("Shortcut to " + name) + counted(folder) + b"\0\0\0\0"

def save(path, data):
    temporary = "%s.%d.tmp" % (path, os.getpid())
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)

visited = set()

def walk(folder):
    info = os.stat(folder)
    if (info.st_dev, info.st_ino) in visited:
        return
    visited.add((info.st_dev, info.st_ino))
    with os.scandir(folder) as entries:
        for entry in entries:
            if entry.is_symlink():
                continue
            if entry.is_dir():
                walk(entry.path)
            elif entry.name.lower().endswith(".jpg"):
                name = entry.name[:-4] + ".lnk"
                if name.lower() not in taken:
                    taken.add(name.lower())
                    save(os.path.join(results, name), shortcut(entry.path, os.stat(entry.path)))

os.makedirs(results, exist_ok=True)
taken = {name.lower() for name in os.listdir(results)}
walk(tree)
names = sorted((n for n in os.listdir(results) if n.lower().endswith(".lnk")), key=str.lower)
for first in range(500, len(names), 500):
    more = os.path.join(results, "More" if first == 500 else "More %d" % (first // 500 - 1))
    os.makedirs(more, exist_ok=True)
    for name in names[first:first + 500]:
        os.rename(os.path.join(results, name), os.path.join(more, name))
)PY";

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

// Every file below `folder` by its path there, with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), folder).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (norv::bench::is_our_side(argc, argv)) return argc == 4 ? Search(argv[2], argv[3]) : 2;
  int files = 50000, pictures = 5000, rounds = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--files") == 0 && (files = std::atoi(argv[i + 1])) > 0) continue;
    if (std::strcmp(argv[i], "--pictures") == 0 && (pictures = std::atoi(argv[i + 1])) >= 0) continue;
    if (std::strcmp(argv[i], "--rounds") == 0 && (rounds = std::atoi(argv[i + 1])) > 0) continue;
    return Fail("usage: bench_picture_search [--files N] [--pictures N] [--rounds N]");
  }
  if (pictures > files) return Fail("more pictures than files");
  const fs::path folder = fs::temp_directory_path() / ("bench_picture_search_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  const fs::path tree = folder / "tree", results = folder / "results", theirs = folder / "theirs";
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
  const fs::path script = folder / "peer.py";
  std::ofstream(script) << kPeerScript;
  const std::vector<std::string> ours_command = norv::bench::our_side_command({tree.string(), results.string()});
  const std::vector<std::string> peer_command = {"/usr/bin/python3", script.string(), tree.string(), theirs.string()};

  // Untimed: both sides once, to warm the caches and to see that they leave the same files.
  if (!norv::bench::run_quietly(ours_command)) return Fail("our search failed");
  if (!norv::bench::run_quietly(peer_command)) return Fail("the Python peer failed (is /usr/bin/python3 there?)");
  const auto ours_files = Contents(results), their_files = Contents(theirs);
  if (ours_files.size() != std::size_t(made_pictures)) return Fail("our search did not write a shortcut per picture");
  if (ours_files != their_files) return Fail("the two sides wrote different files");

  norv::bench::print_timing("both sides whole commands, taking turns; medians of the rounds");
  bool searched = true, found = true;
  // The previous round's results are removed before each round, outside the timing.
  std::vector<double> ours_rounds, theirs_rounds;
  for (int round = 0; round < rounds; ++round) {
    fs::remove_all(results);
    fs::remove_all(theirs);
    ours_rounds.push_back(
        norv::bench::best_seconds(1, [&] { searched = norv::bench::run_quietly(ours_command) && searched; }));
    theirs_rounds.push_back(norv::bench::best_seconds(1, [&] { found = norv::bench::run_quietly(peer_command) && found; }));
  }
  const double ours = norv::bench::median_seconds(ours_rounds), peer = norv::bench::median_seconds(theirs_rounds);
  if (!searched) return Fail("our search failed");
  if (!found) return Fail("the Python peer failed");
  std::printf("search of %d files with %d pictures, shortcuts written and spread: ours %.1f ms, Python peer %.1f ms, "
              "ratio %.2fx (target within 1.5x)\n",
              files, made_pictures, ours * 1000, peer * 1000, ours / peer);
  norv::bench::print_counts("ours", norv::bench::count_command(ours_command, [&] { fs::remove_all(results); }),
                            "Python peer", norv::bench::count_command(peer_command, [&] { fs::remove_all(theirs); }));
  fs::remove_all(folder);
  return 0;
}
