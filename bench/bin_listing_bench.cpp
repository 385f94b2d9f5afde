// Times the bin browser's listing of a folder and its sort in each mode (the first-character
// groups, name, size, type and date order), as a whole command printing the names, beside a
// pipeline of find and sort that lists the same folder and sorts it by the same key:
//   groups        find -printf '%f' | sort by first letter, then name backwards (each group of
//                 the listing keeps: the folder is read in name order and each name put at the
//                 front of its group)
//   name          find -printf '%f' | sort -f            (names only: find asks for no status)
//   size          find -printf '%s %T@ %y %f' | sort by size, then name
//   date          find -printf '%T@ %s %y %f' | sort by time, then name
//   type          find -printf '%f %s %T@ %y', each name's extension put first by sed, | sort -f
// sort compares bytes (LC_ALL=C), as ours does. The listing reads each entry's size, time and
// type; the size, date and type peers ask find for the same three fields, so that both sides read
// the same status. For the groups and name orders the names-only pipeline is shown, and the same
// pipeline reading size, time and type too beside it. Before they are timed, both sides' names are
// checked to come in the same order. Both sides take turns; the medians are compared. Target:
// within 1.5x. Beside the times: each side's system calls, page faults and peak memory.
//
//   bench_bin_listing [--count N] [--rounds N]   (folders of 10,000 and 100,000 entries; 7 rounds)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_commands.h"
#include "bench_counts.h"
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

// A side's output as its names in the order printed. Our side prints names alone; the size and
// date peers print each name after its status fields, the others before them (tab-separated).
// The type order's peer prints each name with its extension first, into which `extension_first`
// turns our names.
std::vector<std::string> Names(const std::string& output, bool name_last, bool extension_first = false) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < output.size();) {
    const std::size_t end = std::min(output.find('\n', at), output.size());
    std::string line = output.substr(at, end - at);
    if (name_last) {
      if (const std::size_t tab = line.rfind('\t'); tab != std::string::npos) line = line.substr(tab + 1);
    } else {
      line = line.substr(0, line.find('\t'));
    }
    if (const std::size_t dot = line.rfind('.'); extension_first && dot != std::string::npos && dot > 0)
      line = line.substr(dot) + line.substr(0, dot);
    names.push_back(line);
    at = end + 1;
  }
  return names;
}

// Whether the mode's peer prints each name after its status fields.
bool NameLast(int mode) { return mode == 2 || mode == 4; }

// The peer pipeline of each mode over `folder`.
std::string Peer(int mode, const fs::path& folder) {
  const std::string find = "find '" + folder.string() + "' -mindepth 1 -maxdepth 1 -printf ";
  switch (mode) {
    case 2: return find + "'%s\\t%T@\\t%y\\t%f\\n' | LC_ALL=C sort -t '\t' -k1,1n -k4f";
    case 3:
      return find + "'%f\\t%s\\t%T@\\t%y\\n' | sed 's/^\\([^\t]*\\)\\(\\.[^.\t]*\\)\t/\\2\\1\t/' | LC_ALL=C sort -f";
    case 4: return find + "'%T@\\t%s\\t%y\\t%f\\n' | LC_ALL=C sort -t '\t' -k1,1n -k4f";
    case 0: return find + "'%f\\n' | LC_ALL=C sort -k1.1f,1.1 -k1fr";
    default: return find + "'%f\\n' | LC_ALL=C sort -f";
  }
}

// The names modes' pipeline reading each entry's status as the listing does: size, time, type.
std::string StatusPeer(const fs::path& folder) {
  return "find '" + folder.string() + "' -mindepth 1 -maxdepth 1 -printf '%f\\t%s\\t%T@\\t%y\\n' | LC_ALL=C sort -f";
}

}  // namespace

int main(int argc, char** argv) {
  if (norv::bench::is_our_side(argc, argv)) return argc > 2 ? OurSide(argv[2]) : 1;
  std::vector<int> counts{10000, 100000};
  int rounds = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--count") == 0) counts = {std::max(1, std::atoi(argv[i + 1]))};
    else if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  norv::bench::print_timing("whole commands, output discarded, taking turns; medians of the rounds");
  const char* modes[] = {"groups", "name", "size", "type", "date"};
  const char* peers[] = {"find | sort -k1.1f", "find | sort -f", "find %s.. | sort -n", "find ..%y | sed | sort",
                         "find %T@.. | sort -n"};
  int failures = 0;
  for (const int count : counts) {
    const fs::path folder = fs::temp_directory_path() / ("bench-bin-listing-" + std::to_string(::getpid()));
    MakeFolder(folder, count);
    setenv("NORV_DRIVE_D", folder.c_str(), 1);
    std::printf("%d entries\n", count);
    for (int mode = 0; mode < 5; ++mode) {
      const std::vector<std::string> ours = norv::bench::our_side_command({std::to_string(mode)});
      const std::vector<std::string> theirs = {"sh", "-c", Peer(mode, folder)};
      // One untimed run of each warms the caches, and shows that both list the same names.
      const std::string our_names = norv::program_output(ours), their_names = norv::program_output(theirs);
      bool ran = !our_names.empty(), peer_ran = !their_names.empty();
      if (ran && peer_ran && Names(our_names, false, mode == 3) != Names(their_names, NameLast(mode))) {
        std::printf("  %-7s the two sides listed different names, or in a different order\n", modes[mode]);
        ++failures;
        continue;
      }
      // The listing reads every entry's status (the browser shows sizes, dates and types) and the
      // names-only pipeline reads none: in the names orders the same pipeline reading them too
      // takes its turn beside the two.
      const bool names_order = mode <= 1;
      const std::vector<std::string> with_status = {"sh", "-c", StatusPeer(folder)};
      std::vector<double> our_rounds, their_rounds, status_rounds;
      bool status_ran = true;
      for (int round = 0; round < rounds; ++round) {
        our_rounds.push_back(norv::bench::best_seconds(1, [&] { ran = norv::bench::run_quietly(ours) && ran; }));
        their_rounds.push_back(
            norv::bench::best_seconds(1, [&] { peer_ran = norv::bench::run_quietly(theirs) && peer_ran; }));
        if (names_order)
          status_rounds.push_back(
              norv::bench::best_seconds(1, [&] { status_ran = norv::bench::run_quietly(with_status) && status_ran; }));
      }
      if (!ran || !peer_ran || !status_ran) ++failures;
      const double mine = norv::bench::median_seconds(our_rounds), peer = norv::bench::median_seconds(their_rounds);
      std::printf("  %-7s ours %.4f s   %-20s %.4f s   ratio %.2f (target: within 1.5)%s\n", modes[mode], mine,
                  peers[mode], peer, mine / peer, ran && peer_ran ? "" : "   (a side failed)");
      if (names_order) {
        const double status_peer = norv::bench::median_seconds(status_rounds);
        std::printf("  %-24s %-20s %.4f s   ratio %.2f (the same status read)%s\n", "", "find %s %T@ %y | sort",
                    status_peer, mine / status_peer, status_ran ? "" : "   (it failed)");
      }
      norv::bench::print_command_counts("ours", ours, "find | sort", names_order ? with_status : theirs);
    }
    fs::remove_all(folder);
  }
  return failures == 0 ? 0 : 1;
}
