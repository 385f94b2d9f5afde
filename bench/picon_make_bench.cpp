// Times making picons of large JPEGs on one thread: ours, a whole command that runs the picon
// cache's GetPicon over every file (paths without a drive, so that nothing is cached), beside
// `vipsthumbnail --size 64x48` and ImageMagick with `-define jpeg:size` over the same files, and
// prints the ratios. Target: within 1.5x of vipsthumbnail.
//
//   bench_picon_make [--count N] [--size WxH]   (500 pictures of 3000 x 2000, quality 90)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_commands.h"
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

const std::string kPrograms = NORV_BENCH_PROGRAM_FOLDER;

bool register_server(const char* name) {
  HMODULE library = LoadLibraryA((kPrograms + "/" + name).c_str());
  if (library == nullptr) return false;
  auto entry = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer"));
  const bool registered = entry != nullptr && SUCCEEDED(entry());
  FreeLibrary(library);
  return registered;
}

// Our side: the picon of every file of the folder, as the bin browser's picon thread asks.
int our_side(const fs::path& folder) {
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
    if (cache->GetPicon(path.c_str(), 0, &picon, 0, 0) != PICON_MADE) ++failures;
    if (picon.bits != nullptr) raster->FreeBuffer(picon.bits);
  }
  raster->Release();
  cache->Release();
  CoUninitialize();
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (norv::bench::is_our_side(argc, argv)) return argc > 2 ? our_side(argv[2]) : 2;
  int count = 500, width = 3000, height = 2000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--count") == 0) count = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--size") == 0) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
  }
  norv::bench::print_timing("every side a whole command over the same files, its output discarded; best of 3");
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

  const std::vector<std::string> ours = norv::bench::our_side_command({pictures.string()});
  std::vector<std::string> vips{"vipsthumbnail", "--size", "64x48", "-o", (out / "%s.png").string()};
  vips.insert(vips.end(), files.begin(), files.end());
  std::vector<std::string> magick{norv::bench::kMogrify, "-path", out.string(), "-define", "jpeg:size=128x96", "-thumbnail",
                                  "64x48", "-format", "png"};
  magick.insert(magick.end(), files.begin(), files.end());

  std::printf("%d pictures of %s to 64 x 48 picons\n", count, size.c_str());
  bool ran = true;
  const double ours_s = norv::bench::best_seconds(3, [&] { ran = norv::bench::run_quietly(ours) && ran; });
  if (!ran) std::fprintf(stderr, "bench_picon_make: our side failed\n");
  bool vips_ran = true, magick_ran = true;
  const double vips_s = norv::bench::best_seconds(3, [&] { vips_ran = norv::bench::run_quietly(vips) && vips_ran; });
  const double magick_s =
      norv::bench::best_seconds(3, [&] { magick_ran = norv::bench::run_quietly(magick) && magick_ran; });
  std::printf("%-14s %10.3f s\n", "picon cache", ours_s);
  if (vips_ran) {
    std::printf("%-14s %10.3f s   ratio %.2f (target 1.5)\n", "vipsthumbnail", vips_s, ours_s / vips_s);
    norv::bench::print_command_counts("picon cache", ours, "vipsthumbnail", vips);
  }
  else {
    std::printf("%-14s not run (install the Debian package libvips-tools)\n", "vipsthumbnail");
  }
  if (magick_ran)
    std::printf("%-14s %10.3f s   ratio %.2f\n", "imagemagick", magick_s, ours_s / magick_s);
  else
    std::printf("%-14s not run (install the Debian package imagemagick)\n", "imagemagick");
  fs::remove_all(work);
  return ran ? 0 : 1;
}
