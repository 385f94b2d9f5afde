// Times the whole load of a large JPEG onto a 640x480 16-bit frame (decode, fit, halving and
// bilinear scaling, dithering, border plot) beside djpeg followed by ImageMagick's resize of the
// same file to the same size, and beside a memcpy of the decoded picture's bytes (the memory
// bandwidth), and prints the ratios. Target: a load under 50 ms.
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

#include "bench_support.h"
#include "pictures/border_plot.h"
#include "pictures/jpeg_decoder.h"
#include "support/full_screen.h"

int main(int argc, char** argv) {
  norv::bench::print_timing("ours in-process (the file loaded from disk onto the frame); djpeg and convert as whole commands; memcpy in-process");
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
  vireo::PicturePlacementRequest request;
  request.scaleFactor = 0;
  request.displayBitsPerPixel = 16;
  bool ok = true;
  const double load = best_seconds(rounds, [&] {
    IDirectDrawSurface* surface = nullptr;
    ok = vireo::SimpleLoadPicFileSurface(screen.Environment().directDraw, nullptr, jpeg.c_str(), request, &surface) && ok;
    if (surface) surface->Release();
  });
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
  fs::remove_all(folder);
  if (!ok) {
    std::fprintf(stderr, "a load or a public tool failed\n");
    return 1;
  }
  const double tools = djpeg + resize;
  std::printf("JPEG %s to a fitted 640x480 16-bit frame, best of %d rounds\n", size.c_str(), rounds);
  std::printf("%-34s %10s %16s %16s\n", "operation", "ms", "ratio to tools", "ratio to memcpy");
  std::printf("%-34s %10.3f %16.2f %16.2f\n", "whole load to the frame (< 50 ms)", load * 1e3, load / tools,
              load / memory);
  std::printf("%-34s %10.3f %16.2f %16.2f\n", "of which the JPEG decode", decode * 1e3, decode / djpeg,
              decode / memory);
  std::printf("%-34s %10.3f %16.2f %16.2f\n", "djpeg + ImageMagick resize", tools * 1e3, 1.0, tools / memory);
  std::printf("%-34s %10.3f %16.2f %16.2f\n", "memcpy of the decoded picture", memory * 1e3, memory / tools, 1.0);
  return 0;
}
