// Unpacking the demo package: the demo show packed by packshow as the authoring program packs it,
// unpacked by the opener's unpacker (every file inflated into a staging name, packed sounds
// expanded, file times set, all moved into place once every file is whole) as a whole command,
// beside `unzip` of a zip archive (deflate, zip -6) of the same files, unpacked into an empty
// folder, so that both sides write the same files. The sides take turns; the medians are
// compared. Target: within 1.3x.
//
//   bench_unpack [rounds]   (11 unless given)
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
#include "package/unpacker.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPrograms = NORV_BENCH_PROGRAM_FOLDER;

int Fail(const std::string& what) {
  std::fprintf(stderr, "bench_unpack: %s\n", what.c_str());
  return 1;
}

// Our side: PACKAGE OUT INSTALLERS, the show unpacked as "Demo".
int OurSide(int argc, char** argv) {
  if (argc != 3) return 2;
  selfopener::UnpackRequest request;
  request.package_path = argv[0];
  request.unpack_folder = argv[1];
  request.installer_folder = argv[2];
  request.show_name = "Demo";
  return selfopener::UnpackPackage(request).ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (norv::bench::is_our_side(argc, argv)) return OurSide(argc - 2, argv + 2);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  const fs::path show = kPrograms / "content" / "Shows" / "Demo.tlv";
  if (!fs::exists(show)) return Fail("no demo show at " + show.string() + ": build the content first");
  const fs::path work = fs::temp_directory_path() / ("bench-unpack-" + std::to_string(::getpid()));
  fs::create_directories(work / "root");
  setenv("NORV_ROOT", (work / "root").c_str(), 1);
  setenv("NORV_DISPLAY", "headless", 1);
  setenv("NORV_AUDIO", "null", 1);
  const fs::path package = work / "Demo.exe", archive = work / "Demo.zip";
  const fs::path reference = work / "reference", ours = work / "ours", theirs = work / "theirs";
  if (!norv::run_program({(kPrograms / "regsvr32").string(), "/s", (kPrograms / "pixvert2.so").string()}) ||
      !norv::bench::run_quietly({(kPrograms / "packshow").string(), show.string(), package.string()}))
    return Fail("packshow could not pack the demo show");
  const auto unpack_ours = [&](const fs::path& into) {
    return norv::bench::run_quietly(norv::bench::our_side_command({package.string(), into.string(), (into / "setup").string()}));
  };
  if (!unpack_ours(reference)) return Fail("our unpack failed");
  std::size_t files = 0;
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(reference))
    if (entry.is_regular_file()) ++files, bytes += entry.file_size();
  if (chdir(reference.c_str()) != 0 ||
      !norv::bench::run_quietly({"zip", "-q", "-r", "-6", "-X", archive.string(), "."}) || chdir("/") != 0)
    return Fail("zip could not archive the unpacked files");
  const std::vector<std::string> unzip = {"unzip", "-q", "-o", archive.string(), "-d", theirs.string()};

  norv::bench::print_timing("whole commands into empty folders, taking turns; medians of the rounds");
  std::vector<double> our_rounds, their_rounds;
  bool ok = true;
  for (int round = 0; round < rounds; ++round) {
    fs::remove_all(ours);
    fs::remove_all(theirs);
    our_rounds.push_back(norv::bench::best_seconds(1, [&] { ok = unpack_ours(ours) && ok; }));
    their_rounds.push_back(norv::bench::best_seconds(1, [&] { ok = norv::bench::run_quietly(unzip) && ok; }));
  }
  const std::uintmax_t package_bytes = fs::file_size(package), archive_bytes = fs::file_size(archive);
  if (!ok) {
    fs::remove_all(work);
    return Fail("an unpack failed");
  }
  const double mine = norv::bench::median_seconds(our_rounds), peer = norv::bench::median_seconds(their_rounds);
  std::printf("the demo package: %zu files, %.2f MB unpacked; package %.2f MB, zip %.2f MB\n", files, bytes / 1e6,
              package_bytes / 1e6, archive_bytes / 1e6);
  std::printf("ours %.1f ms, unzip %.1f ms, ratio %.2fx (target within 1.3x)\n", mine * 1e3, peer * 1e3, mine / peer);
  norv::bench::print_counts("ours", norv::bench::count_command(norv::bench::our_side_command({package.string(), ours.string(), (ours / "setup").string()}), [&] { fs::remove_all(ours); }),
                            "unzip", norv::bench::count_command(unzip, [&] { fs::remove_all(theirs); }));
  fs::remove_all(work);
  return 0;
}
