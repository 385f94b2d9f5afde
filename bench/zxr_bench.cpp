// Times the raster's compositing beside memcpy, and its picture resize beside `vips resize`
// and ImageMagick's `convert -resize`. The resize is compared like with like: each side is a
// whole command on the same BMP file (ours is `zxrresize`, which loads and saves through the
// picture library), and a plain load and save through each tool is timed beside it; the resize's
// system calls, faults and peak memory are printed beside each tool's. The kernels
// alone, in-process, are printed after for where the time goes; they have no ratio to a tool.
//
//   bench_zxr [width height [work folder]]   (4000 x 3000 to 640 x 480 unless given)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "kernels/buffers.h"
#include "zxr/kernels/composite.h"
#include "kernels/resize.h"
#include "zxr/kernels/scale.h"

namespace {

using norv::bench::best_seconds;
using norv::run_program;

int srcWidth = 4000, srcHeight = 3000, dstWidth = 640, dstHeight = 480;

// The best time of a whole command, or -1 when it cannot run; the time of `baseline`, the
// same tool's plain load and save of the file, is printed beside it.
double tool_seconds(const std::vector<std::string>& work, const std::vector<std::string>& baseline) {
  if (!run_program(work)) return -1;
  const double total = best_seconds(3, [&] { run_program(work); });
  const double io = best_seconds(3, [&] { run_program(baseline); });
  std::printf("  %-34s %9.2f ms   its load and save alone %.2f ms\n",
              std::filesystem::path(work[0]).filename().c_str(), total * 1e3, io * 1e3);
  return total;
}

void report(const char* what, double ours, double theirs, const char* tool) {
  if (theirs < 0) {
    std::printf("  %-34s %9.2f ms   %-18s not available\n", what, ours * 1e3, tool);
    return;
  }
  std::printf("  %-34s %9.2f ms   %-18s %9.2f ms   ratio %.2f\n", what, ours * 1e3, tool, theirs * 1e3,
              ours / theirs);
}

}  // namespace

int main(int argc, char** argv) {
  norv::bench::print_timing("compositing in-process beside memcpy; the resize as whole commands on the same BMP on every side (zxrresize, vips, convert), each beside its own plain load and save; the kernels alone in-process, without ratios");
  if (argc > 2) {
    srcWidth = std::max(16, std::atoi(argv[1]));
    srcHeight = std::max(16, std::atoi(argv[2]));
    dstWidth = std::max(1, srcWidth * 4 / 25);
    dstHeight = std::max(1, srcHeight * 4 / 25);
  }
  const std::filesystem::path dir = argc > 3 ? argv[3] : std::filesystem::temp_directory_path() / "zxr_bench";
  std::filesystem::create_directories(dir);
  std::mt19937 rng(1);

  // A photograph-like picture: smooth gradients with grain.
  std::vector<zxr::Px24> picture(std::size_t(srcWidth) * srcHeight);
  for (int y = 0; y < srcHeight; ++y)
    for (int x = 0; x < srcWidth; ++x) {
      const int grain = int(rng() % 24);
      picture[std::size_t(y) * srcWidth + x] = {std::uint8_t((x / 16 + grain) & 255), std::uint8_t((y / 12 + grain) & 255),
                                              std::uint8_t(((x + y) / 28 + grain) & 255)};
    }
  const std::filesystem::path source = dir / "source.bmp", out = dir / "out.bmp";
  {
    std::vector<std::uint8_t> bgr;
    bgr.reserve(picture.size() * 3);
    for (const zxr::Px24& p : picture) bgr.insert(bgr.end(), {p.b, p.g, p.r});
    norv::bench::write_bmp24(source, bgr.data(), std::uint32_t(srcWidth), std::uint32_t(srcHeight));
  }
  const auto src = zxr::cplane<zxr::Px24>(picture.data(), srcWidth * 3, srcWidth, srcHeight);

  std::printf("ZXR raster, %dx%d 24-bit picture to %dx%d\n", srcWidth, srcHeight, dstWidth, dstHeight);

  // Compositing against memcpy over the same bytes.
  std::vector<zxr::Px32> sprite(std::size_t(srcWidth) * srcHeight);
  for (auto& p : sprite) {
    const std::uint8_t a = std::uint8_t(rng());
    p = {a, std::uint8_t(a / 2), std::uint8_t(a / 3), std::uint8_t(a / 4)};
  }
  auto table = zxr::BlendTable::create();
  std::vector<zxr::Px24> canvas(picture);
  const double composite = best_seconds(3, [&] {
    for (int y = 0; y < srcHeight; ++y) {
      zxr::alpha_blit_row(*table, std::span<const zxr::Px32>(&sprite[std::size_t(y) * srcWidth], srcWidth),
                          std::span<zxr::Px24>(&canvas[std::size_t(y) * srcWidth], srcWidth));
    }
  });
  const std::size_t bytes = sprite.size() * 4;
  const double copy = best_seconds(3, [&] { std::memcpy(canvas.data(), sprite.data(), canvas.size() * 3); });
  std::printf("  %-34s %9.2f ms   %.2f GB/s, memcpy %.2f GB/s, ratio %.2f\n", "AlphaBlit32 over 24-bit",
              composite * 1e3, double(bytes) / composite / 1e9, double(canvas.size() * 3) / copy / 1e9,
              composite / copy);

  // The whole resize as commands on the same file, each beside a plain load and save through
  // the same tool.
  const std::string file = source.string(), result = out.string();
  const std::string size = std::to_string(dstWidth) + "x" + std::to_string(dstHeight) + "!";
  const double hscale = double(dstWidth) / srcWidth;
  std::printf("  whole commands on a %dx%d BMP (best of 3):\n", srcWidth, srcHeight);
  const std::vector<std::string> ours_command = {ZXRRESIZE_PATH, file, result, std::to_string(dstWidth),
                                                 std::to_string(dstHeight)};
  const std::vector<std::string> vips_command = {"vips", "resize", file, result, std::to_string(hscale), "--kernel",
                                                 "linear"};
  const std::vector<std::string> magick_command = {norv::bench::kConvert, file, "-resize", size, "BMP3:" + result};
  const double ours = tool_seconds(ours_command, {PIXCONV_PATH, file, result});
  const double vips = tool_seconds(vips_command, {"vips", "copy", file, result});
  const double magick = tool_seconds(magick_command, {norv::bench::kConvert, file, "BMP3:" + result});
  report("zxrresize", ours, vips, "vips resize");
  report("", ours, magick, "convert -resize");
  if (ours >= 0) {
    const norv::bench::Counts our_counts = norv::bench::count_command(ours_command);
    if (vips >= 0) norv::bench::print_counts("zxrresize", our_counts, "vips", norv::bench::count_command(vips_command));
    if (magick >= 0)
      norv::bench::print_counts("zxrresize", our_counts, "convert", norv::bench::count_command(magick_command));
    norv::bench::print_counts_reason(
        "ours loads the layer and the picture library, whose list of translators is read from the registry, "
        "a database shared between processes (about 300 reads, each in a transaction of two lock calls); "
        "convert reads its configuration from files");
  }

  // The kernels alone, in-process, on the picture in memory.
  std::vector<zxr::Px24> small(std::size_t(dstWidth) * dstHeight);
  const std::uint32_t stepX = std::uint32_t(hscale * 4294967296.0), stepY = std::uint32_t(double(dstHeight) / srcHeight * 4294967296.0);
  const double shrink = best_seconds(3, [&] {
    zxr::shrink_smooth_24(src, zxr::plane<zxr::Px24>(small.data(), dstWidth * 3, dstWidth, dstHeight),
                          {0, 0, stepX, stepY});
  });
  const double resize = best_seconds(3, [&] { zxr::free_buffer(zxr::resize_image_24(src, dstWidth, dstHeight, false)); });
  std::printf("  kernels in-process: ShrinkSmooth24 %.2f ms, ResizeImage24 %.2f ms\n", shrink * 1e3, resize * 1e3);
  return 0;
}
