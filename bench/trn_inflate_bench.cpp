// Inflates one install container entry (100 MB of a mix of text-like records and noise by
// default) with `trnread extract`, through the aligned buffer and with plain reads, beside
// `pigz -d -z` on the same zlib stream, each as a whole command writing its output file, and
// prints the ratios (above 1: ours is slower). Each time is the best of three rounds.
//
//   bench_trn_inflate [--mib N]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "setup/trn_writer.h"

namespace {

namespace fs = std::filesystem;
using norv::bench::best_seconds;

std::string Windows(const fs::path& host) {
  std::string text = "C:" + fs::absolute(host).string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// Half records of repeated text, half noise, in 64 KiB pieces: a file that deflates to about
// half its size, like a medium's programs and pictures together.
std::vector<std::uint8_t> Mix(std::size_t bytes) {
  std::vector<std::uint8_t> data(bytes);
  std::uint32_t seed = 11;
  for (std::size_t at = 0; at < bytes; ++at) {
    const bool noisy = (at >> 16) % 2 == 1;
    seed = seed * 1664525u + 1013904223u;
    data[at] = noisy ? std::uint8_t(seed >> 24) : std::uint8_t("Fotrix=PAL,NTSC;\r\n"[at % 18]);
  }
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = 100;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--mib") == 0) mib = std::size_t(std::atoi(argv[i + 1]));
  const fs::path folder = fs::temp_directory_path() / ("norv-trn-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::vector<std::uint8_t> data = Mix(mib << 20);

  setup::TrnWriter writer(Windows(folder / "Data.trn"));
  if (!writer.AddBytes({"Big.bin", "Data", {}, 0, false}, data) || !writer.Finish(1)) {
    std::fprintf(stderr, "cannot write the container\n");
    return 1;
  }
  // The entry's zlib stream alone, for pigz.
  const setup::TrnEntry entry = writer.entries().front();
  {
    std::ifstream in(folder / "Data.trn", std::ios::binary);
    std::vector<char> stream(entry.compressed_size);
    in.seekg(entry.data_offset);
    in.read(stream.data(), std::streamsize(stream.size()));
    std::ofstream(folder / "Big.zz", std::ios::binary).write(stream.data(), std::streamsize(stream.size()));
  }
  const std::string trnread = std::string(NORV_BIN_DIR) + "/trnread";
  const std::string container = (folder / "Data.trn").string();
  const std::string out = (folder / "out.bin").string();
  norv::bench::print_timing("whole commands, each writing its output file");
  std::printf("entry: %zu MiB, %u bytes compressed\n", mib, entry.compressed_size);
  bool ok = true;
  const double buffered = best_seconds(3, [&] { ok = norv::run_program({trnread, "extract", container, "Big.bin", "Data", out}) && ok; });
  const double plain =
      best_seconds(3, [&] { ok = norv::run_program({trnread, "extract", "--plain", container, "Big.bin", "Data", out}) && ok; });
  if (!ok || fs::file_size(out) != data.size()) {
    std::fprintf(stderr, "trnread extract failed\n");
    return 1;
  }
  std::printf("trnread extract (aligned buffer): %.3f s\n", buffered);
  std::printf("trnread extract --plain:          %.3f s\n", plain);
  if (norv::run_program({"sh", "-c", "command -v pigz > /dev/null"})) {
    const std::string pigz = "pigz -d -z -c '" + (folder / "Big.zz").string() + "' > '" + out + "'";
    const double public_tool = best_seconds(3, [&] { norv::run_program({"sh", "-c", pigz}); });
    std::printf("pigz -d -z:                       %.3f s\n", public_tool);
    std::printf("ratio (ours / pigz): aligned %.2f, plain %.2f\n", buffered / public_tool, plain / public_tool);
    norv::bench::print_command_counts("trnread", {trnread, "extract", container, "Big.bin", "Data", out}, "pigz",
                                      {"sh", "-c", pigz});
    norv::bench::print_counts_reason(
        "ours inflates in pieces of 1 MiB in and 1 MiB out (the container reader's design) and loads the layer: "
        "2 MiB more memory touched for 36 times fewer calls than pigz's small pieces");
  } else {
    std::printf("pigz is not installed: no ratio\n");
  }
  fs::remove_all(folder);
  return 0;
}
