// Times reading cached picons: 10,000 picons of one folder, cached first, read back through
// GetPicon in random order, beside pread of blocks of the same size from one plain file in the
// same order; prints the time a hit and the ratio. Target: under 0.1 ms a hit.
//
//   bench_picon_hits [--count N]   (10,000)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "rvx/ipicon_cache.h"
#include "rvx/rvx_ids.h"
#include "win/com.h"
#include "win/module.h"
#include "zxr/izxr.h"
#include "zxr/zxr_ids.h"

namespace {

namespace fs = std::filesystem;

// One 64 x 48 picture at three bytes a pixel, 9216 bytes: the size of the buffer both sides read
// into and of each pread.
constexpr std::size_t kPiconBytes = 64 * 48 * 3;

// Loads a server from the program folder and calls its DllRegisterServer. A library that does not
// load, a missing entry point and a failing call all give false, which ends the run in main.
bool register_server(const char* name) {
  HMODULE library = LoadLibraryA((std::string(NORV_BENCH_PROGRAM_FOLDER) + "/" + name).c_str());
  if (library == nullptr) return false;
  auto entry = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer"));
  const bool registered = entry != nullptr && SUCCEEDED(entry());
  FreeLibrary(library);
  return registered;
}

// A small 24-bit BMP: the pictures only need to be made once, to fill the cache.
void write_bmp(const fs::path& file) {
  norv::test::write_bmp(file, 8, 8, [](int, int) { return 0x404040u; });
}

}  // namespace

int main(int argc, char** argv) {
  int count = 10000;
  // The value is read only when argv[2] exists. Text that is not a number becomes 0 and is raised
  // to 1, so the divisions by count below stay defined.
  if (argc > 2 && std::strcmp(argv[1], "--count") == 0) count = std::max(1, std::atoi(argv[2]));
  norv::bench::print_timing("both sides in-process, the same random order of blocks; best of 3");
  const fs::path work = fs::temp_directory_path() / ("bench-picon-hits-" + std::to_string(::getpid()));
  fs::create_directories(work / "drive/Pictures");
  // Set before the servers are registered and the cache is created, so that both work inside this
  // run's own folder.
  setenv("NORV_ROOT", (work / "root").c_str(), 1);
  setenv("NORV_DRIVE_D", (work / "drive").c_str(), 1);
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    const std::string name = std::string("p").append(std::to_string(i)) + ".bmp";
    write_bmp(work / "drive/Pictures" / name);
    // The same file as seen through the mapped drive: D:\Pictures\p0.bmp is drive/Pictures/p0.bmp
    // under the work folder.
    paths.push_back("D:\\Pictures\\" + name);
  }
  if (FAILED(CoInitialize(nullptr))) return 1;
  for (const char* server : {"rvx.so", "zxr_mmx.so", "pixvert2.so", "../tests/rvx_test_look.so"})
    if (!register_server(server)) {
      std::fprintf(stderr, "bench_picon_hits: cannot register %s\n", server);
      return 1;
    }
  IPiconCache* cache = nullptr;
  IZXR* raster = nullptr;
  if (FAILED(CoCreateInstance(CLSID_PiconCache, nullptr, CLSCTX_INPROC_SERVER, IID_IPiconCache,
                              reinterpret_cast<void**>(&cache))) ||
      FAILED(cache->Init()) ||
      FAILED(CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR, reinterpret_cast<void**>(&raster))))
    return 1;
  std::vector<BYTE> buffer(kPiconBytes);
  // Every call fills the one shared buffer, so a picon lasts only until the next call. The stride
  // of 64 * 3 = 192 bytes over 48 rows fills its 9216 bytes exactly.
  auto get = [&](const std::string& path) {
    ZxrSurface picon{buffer.data(), ZXR_FORMAT_RGB24, 64 * 3, 64, 48};
    return cache->GetPicon(path.c_str(), PICON_INTO_RECORD, &picon, 0, 0);
  };
  // The filling pass, untimed. A result other than PICON_MADE is reported but does not stop the
  // run.
  for (const std::string& path : paths)
    if (const HRESULT hr = get(path); hr != PICON_MADE) std::fprintf(stderr, "bench_picon_hits: %s gave 0x%08X\n", path.c_str(), unsigned(hr));
  cache->CloseCache();

  std::vector<int> order(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) order[std::size_t(i)] = i;
  // The fixed seed repeats the order from run to run, and both sides walk this same vector.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  int misses = 0;
  const auto read_all = [&] {
    // Reset for each pass, so the count printed and returned belongs to the last pass, not to the
    // sum of them all.
    misses = 0;
    for (int i : order) misses += get(paths[std::size_t(i)]) == PICON_FROM_CACHE ? 0 : 1;
  };
  const double ours = norv::bench::best_seconds(3, read_all);
  const norv::bench::InProcessCounts our_counts = norv::bench::count_in_process_with_io(read_all);
  cache->CloseCache();

  const fs::path plain = work / "plain.bin";
  {
    // The block's end closes the stream, so its buffered bytes are in the file before it is opened
    // for reading.
    std::ofstream out(plain, std::ios::binary);
    std::vector<char> block(kPiconBytes + 8, char(0x40));
    for (int i = 0; i < count; ++i) out.write(block.data(), std::streamsize(block.size()));
  }
  const int fd = ::open(plain.c_str(), O_RDONLY);
  const auto pread_all = [&] {
    // Blocks lie 9216 + 8 = 9224 bytes apart, so block 2 starts at 18448. pread takes the offset
    // itself, so the random order needs no separate seek.
    for (int i : order)
      if (::pread(fd, buffer.data(), kPiconBytes, off_t(i) * off_t(kPiconBytes + 8)) < 0) break;
  };
  const double reads = norv::bench::best_seconds(3, pread_all);
  const norv::bench::InProcessCounts their_counts = norv::bench::count_in_process_with_io(pread_all);
  ::close(fd);

  std::printf("%d cached picons of one folder read in random order (%d not from the cache)\n", count, misses);
  // The time is that of a whole pass in seconds: 0.5 s over 10,000 picons prints as 0.05 ms.
  std::printf("%-12s %10.4f ms a hit\n", "picon cache", ours * 1000 / count);
  std::printf("%-12s %10.4f ms a block   ratio %.2f (target: under 0.1 ms a hit)\n", "pread", reads * 1000 / count,
              ours / reads);
  std::printf("counts of one pass over every picon (in-process)\n");
  norv::bench::print_in_process_counts("picon cache", our_counts, "pread", their_counts);
  // The interfaces are released before COM is shut down.
  raster->Release();
  cache->Release();
  CoUninitialize();
  fs::remove_all(work);
  // A single picon not served from the cache makes the exit status 1, since the time would then
  // not be one of hits alone.
  return misses == 0 ? 0 : 1;
}
