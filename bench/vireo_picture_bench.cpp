// Times the whole load of a large JPEG onto a 640x480 16-bit frame (decode, fit, halving and
// bilinear scaling, dithering, border plot) as a whole command beside ImageMagick's convert
// resizing the same file to the same size (and beside djpeg followed by convert's resize), and,
// in memory, beside a memcpy of the decoded picture's bytes (the memory bandwidth); prints the
// ratios. Target: a load under 50 ms.
//
//   bench_vireo_picture [width height [rounds]]   (3000 x 2000, 3 rounds unless given)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_commands.h"
#include "bench_support.h"
#include "pictures/border_plot.h"
#include "pictures/jpeg_decoder.h"
#include "support/full_screen.h"

namespace {

// Loads the JPEG onto a 640x480 16-bit frame of the display, as the engine does.
bool LoadOntoFrame(const vireo::test::FullScreen& screen, const char* jpeg) {
  vireo::PicturePlacementRequest request;
  request.scaleFactor = 0;
  request.displayBitsPerPixel = 16;
  IDirectDrawSurface* surface = nullptr;
  const bool loaded = vireo::SimpleLoadPicFileSurface(screen.Environment().directDraw, nullptr, jpeg, request, &surface);
  if (surface) surface->Release();
  return loaded;
}

// Our side as a command, like convert's: JPEG, loaded onto a frame of a 16-bit display.
int OurSide(int argc, char** argv) {
  if (argc != 1) return 2;
  vireo::test::FullScreen screen(16);
  return screen.ok() && LoadOntoFrame(screen, argv[0]) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (norv::bench::is_our_side(argc, argv)) return OurSide(argc - 2, argv + 2);
  norv::bench::print_timing("the loads as whole commands (ours, convert, djpeg then convert); the decode and memcpy in memory");
  const int width = argc > 2 ? std::atoi(argv[1]) : 3000;
  const int height = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "usage: bench_vireo_picture [width height [rounds]]\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("vireo-picture-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string jpeg = (folder / "large.jpg").string();
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (!norv::run_program({"convert", "-size", size, "gradient:#204080-#F0C020", "-attenuate", "0.4", "+noise",
                          "Gaussian", "-quality", "90", jpeg})) {
    std::fprintf(stderr, "ImageMagick could not make the picture\n");
    return 1;
  }
  using norv::bench::best_seconds;
  vireo::test::FullScreen screen(16);
  if (!screen.ok()) {
    std::fprintf(stderr, "no 640x480 16-bit display\n");
    return 1;
  }
  bool ok = true;
  const double inMemory = best_seconds(rounds, [&] { ok = LoadOntoFrame(screen, jpeg.c_str()) && ok; });
  const std::vector<std::string> ours = norv::bench::our_side_command({jpeg});
  const double load = best_seconds(rounds, [&] { ok = norv::run_program(ours) && ok; });
  vireo::Picture24 decoded;
  const double decode = best_seconds(rounds, [&] {
    vireo::FreePicture(decoded);
    ok = vireo::LoadJPEG(nullptr, jpeg.c_str(), decoded) && ok;
  });
  const std::size_t bytes = decoded.SpanBytes();
  std::vector<std::uint8_t> copy(bytes);
  const double memory =
      std::max(best_seconds(rounds, [&] { std::memcpy(copy.data(), decoded.bits, bytes); }), 1e-9);
  vireo::FreePicture(decoded);
  const std::string ppm = (folder / "decoded.ppm").string(), small = (folder / "small.ppm").string();
  const double djpeg = best_seconds(rounds, [&] { ok = norv::run_program({"djpeg", "-outfile", ppm, jpeg}) && ok; });
  const double resize =
      best_seconds(rounds, [&] { ok = norv::run_program({"convert", ppm, "-resize", "640x480", small}) && ok; });
  const double convert =
      best_seconds(rounds, [&] { ok = norv::run_program({"convert", jpeg, "-resize", "640x480", small}) && ok; });
  fs::remove_all(folder);
  if (!ok) {
    std::fprintf(stderr, "a load or a public tool failed\n");
    return 1;
  }
  const double tools = djpeg + resize;
  std::printf("JPEG %s to a fitted 640x480 16-bit frame, best of %d rounds\n", size.c_str(), rounds);
  std::printf("%-40s %10s %16s %16s\n", "operation", "ms", "ratio to convert", "ratio to memcpy");
  std::printf("%-40s %10.3f %16.2f %16s\n", "ours, whole command (< 50 ms in memory)", load * 1e3, load / convert, "");
  std::printf("%-40s %10.3f %16.2f %16s\n", "convert -resize, whole command", convert * 1e3, 1.0, "");
  std::printf("%-40s %10.3f %16.2f %16s\n", "djpeg, then convert -resize", tools * 1e3, tools / convert, "");
  std::printf("%-40s %10.3f %16s %16.2f\n", "ours in memory: the whole load", inMemory * 1e3, "", inMemory / memory);
  std::printf("%-40s %10.3f %16s %16.2f\n", "ours in memory: the JPEG decode", decode * 1e3, "", decode / memory);
  std::printf("%-40s %10.3f %16s %16.2f\n", "memcpy of the decoded picture", memory * 1e3, "", 1.0);
  return 0;
}
