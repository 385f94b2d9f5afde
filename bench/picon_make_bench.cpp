// Times making picons of large JPEGs on one thread: ours, a whole command that runs the picon
// cache's GetPicon over every file (paths without a drive, so that nothing is cached), beside
// `vipsthumbnail --size 64x48` and ImageMagick with `-define jpeg:size` over the same files, and
// prints the ratios. Alike: each side reads and scales down every picture and writes each picon
// as a PPM file of its own into an emptied folder (ours writes what GetPicon hands back). The
// sides take turns, round after round, and the medians are compared. Target: within 1.5x of
// vipsthumbnail.
//
//   bench_picon_make [--count N] [--size WxH]   (500 pictures of 3000 x 2000, quality 90)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_commands.h"
#include "bench_counts.h"
#include "bench_support.h"
#include "norv/picture_files.h"
#include "rvx/ipicon_cache.h"
#include "rvx/rvx_ids.h"
#include "win/com.h"
#include "win/module.h"
#include "zxr/izxr.h"
#include "zxr/zxr_ids.h"

namespace {

namespace fs = std::filesystem;

const std::string kPrograms = NORV_BENCH_PROGRAM_FOLDER;

bool register_server(const char* name) {
  HMODULE library = LoadLibraryA((kPrograms + "/" + name).c_str());
  if (library == nullptr) return false;
  auto entry = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer"));
  const bool registered = entry != nullptr && SUCCEEDED(entry());
  FreeLibrary(library);
  return registered;
}

// A picon (three bytes a pixel, blue first) as a PPM file.
bool write_picon(const fs::path& path, const ZxrSurface& picon) {
  norv::test::Picture picture{int(picon.width), int(picon.height), {}};
  for (LONG y = 0; y < picon.height; ++y)
    for (LONG x = 0; x < picon.width; ++x) {
      const BYTE* pixel = picon.bits + y * picon.stride + x * 3;
      picture.pixels.push_back(std::uint32_t(pixel[2]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[0]);
    }
  return norv::test::write_ppm(path, picture);
}

// Our side: the picon of every file of the folder, as the bin browser's picon thread asks, each
// written into `out`.
int our_side(const fs::path& folder, const fs::path& out) {
  if (FAILED(CoInitialize(nullptr))) return 2;
  for (const char* server : {"rvx.so", "zxr_mmx.so", "pixvert2.so", "../tests/rvx_test_look.so"})
    if (!register_server(server)) return 2;
  IPiconCache* cache = nullptr;
  IZXR* raster = nullptr;
  if (FAILED(CoCreateInstance(CLSID_PiconCache, nullptr, CLSCTX_INPROC_SERVER, IID_IPiconCache,
                              reinterpret_cast<void**>(&cache))) ||
      FAILED(cache->Init()) ||
      FAILED(CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR, reinterpret_cast<void**>(&raster))))
    return 2;
  int failures = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string path = entry.path().string();
    for (char& c : path) c = c == '/' ? '\\' : c;
    ZxrSurface picon{nullptr, ZXR_FORMAT_RGB24, 0, 64, 48};
    if (cache->GetPicon(path.c_str(), 0, &picon, 0, 0) != PICON_MADE ||
        !write_picon(out / (entry.path().stem().string() + ".ppm"), picon))
      ++failures;
    if (picon.bits != nullptr) raster->FreeBuffer(picon.bits);
  }
  raster->Release();
  cache->Release();
  CoUninitialize();
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (norv::bench::is_our_side(argc, argv)) return argc > 3 ? our_side(argv[2], argv[3]) : 2;
  int rounds = 5;
  int count = 500, width = 3000, height = 2000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--count") == 0) count = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--size") == 0) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  norv::bench::print_timing(
      "every side a whole command over the same files, writing a PPM picon for each into an emptied folder; the "
      "sides taking turns, medians of the rounds");
  const fs::path work = fs::temp_directory_path() / ("bench-picon-make-" + std::to_string(::getpid()));
  const fs::path pictures = work / "pictures", out = work / "out";
  fs::create_directories(pictures);
  fs::create_directories(out);
  setenv("NORV_ROOT", (work / "root").c_str(), 1);
  const fs::path first = pictures / "p0000.jpg";
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (!norv::bench::run_quietly({norv::bench::kConvert, "-size", size, "plasma:fractal", "-quality", "90", first.string()})) {
    std::fprintf(stderr, "bench_picon_make: convert (imagemagick) cannot make the pictures\n");
    return 1;
  }
  std::vector<std::string> files{first.string()};
  for (int i = 1; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%04d.jpg", i);
    fs::copy_file(first, pictures / name);
    files.push_back((pictures / name).string());
  }

  const std::vector<std::string> ours = norv::bench::our_side_command({pictures.string(), out.string()});
  std::vector<std::string> vips{"vipsthumbnail", "--size", "64x48", "-o", (out / "%s.ppm").string()};
  vips.insert(vips.end(), files.begin(), files.end());
  std::vector<std::string> magick{norv::bench::kMogrify, "-path", out.string(), "-define", "jpeg:size=128x96", "-thumbnail",
                                  "64x48", "-format", "ppm"};
  magick.insert(magick.end(), files.begin(), files.end());
  const auto empty_out = [&] {
    fs::remove_all(out);
    fs::create_directories(out);
  };
  // The picons written, counted after a side's run.
  const auto written = [&] {
    return std::size_t(std::distance(fs::directory_iterator(out), fs::directory_iterator()));
  };

  std::printf("%d pictures of %s to 64 x 48 picons, each written as a PPM file\n", count, size.c_str());
  bool ran = true, vips_ran = true, magick_ran = true;
  std::vector<double> our_rounds, vips_rounds, magick_rounds;
  const auto timed = [&](const std::vector<std::string>& command, bool& ok, std::vector<double>& times) {
    empty_out();
    times.push_back(norv::bench::best_seconds(1, [&] { ok = norv::bench::run_quietly(command) && ok; }));
    ok = ok && written() == files.size();
  };
  for (int round = 0; round < rounds; ++round) {
    timed(ours, ran, our_rounds);
    timed(vips, vips_ran, vips_rounds);
    timed(magick, magick_ran, magick_rounds);
  }
  if (!ran) std::fprintf(stderr, "bench_picon_make: our side failed\n");
  const double ours_s = norv::bench::median_seconds(our_rounds), vips_s = norv::bench::median_seconds(vips_rounds),
               magick_s = norv::bench::median_seconds(magick_rounds);
  std::printf("%-14s %10.3f s\n", "picon cache", ours_s);
  if (vips_ran) {
    std::printf("%-14s %10.3f s   ratio %.2f (target 1.5)\n", "vipsthumbnail", vips_s, ours_s / vips_s);
    norv::bench::print_command_counts("picon cache", ours, "vipsthumbnail", vips, empty_out);
  }
  else {
    std::printf("%-14s not run (install the Debian package libvips-tools)\n", "vipsthumbnail");
  }
  if (magick_ran) {
    std::printf("%-14s %10.3f s   ratio %.2f\n", "imagemagick", magick_s, ours_s / magick_s);
    norv::bench::print_command_counts("picon cache", ours, "mogrify", magick, empty_out);
  }
  else
    std::printf("%-14s not run (install the Debian package imagemagick)\n", "imagemagick");
  fs::remove_all(work);
  return ran ? 0 : 1;
}
