// Times the picture library's reduction of a 24-bit picture to 256 colours with
// Floyd-Steinberg error diffusion (counting, reducing, mapping) beside ImageMagick's
// `convert -dither FloydSteinberg -colors 256`, and prints the ratio. ImageMagick is timed as
// a whole command, so the time of a plain load and save through it is printed too and taken
// off for the second ratio.
//
//   bench_colour_reduction [width height [work folder]]   (1600 x 1200 unless given)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "pixvert/core/reduction/colour_tree.h"
#include "pixvert/core/reduction/palette_info.h"

namespace {

using norv::bench::best_seconds;
using norv::run_program;


// Counting, reduction and dithered mapping of a copy of the picture (dithering corrects the
// rows it maps in place).
void reduce(const std::vector<std::uint8_t>& bgr, std::vector<std::uint8_t>& work,
            std::vector<std::uint8_t>& indices, std::uint32_t width, std::uint32_t height) {
  work = bgr;
  const std::size_t stride = std::size_t{width} * 3;
  pixvert::PaletteInfo palette;
  palette.Init(1, 3, 256, 8, 4);
  pixvert::ColourTree tree(256, &palette);
  std::uint32_t rows = height;
  tree.AddRows(work.data(), rows, {width, stride});
  tree.Reduce(256);
  pixvert::BufferedRows source{work.data(), {width, stride}, height, 0};
  tree.Scan(source, indices.data(), rows, 1.0f, width, width, 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t width = 1600, height = 1200;
  if (argc > 2) {
    width = static_cast<std::uint32_t>(std::max(16, std::atoi(argv[1])));
    height = static_cast<std::uint32_t>(std::max(16, std::atoi(argv[2])));
  }
  const std::filesystem::path dir =
      argc > 3 ? argv[3] : std::filesystem::temp_directory_path() / "colour_reduction_bench";
  std::filesystem::create_directories(dir);

  // A photograph-like picture: smooth colour fields with grain.
  std::mt19937 rng(1);
  std::vector<std::uint8_t> bgr(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      const int grain = int(rng() % 17) - 8;
      std::uint8_t* p = &bgr[(std::size_t{y} * width + x) * 3];
      auto channel = [&](double value) {
        return static_cast<std::uint8_t>(std::clamp(int(value * 255.0) + grain, 0, 255));
      };
      p[2] = channel(0.5 + 0.5 * std::sin(6.0 * u + 2.0 * v));
      p[1] = channel(0.5 + 0.5 * std::sin(4.0 * v - 3.0 * u + 1.0));
      p[0] = channel(0.5 + 0.5 * std::cos(5.0 * u * v + 2.5 * u));
    }
  const std::filesystem::path input = dir / "source.ppm", output = dir / "out.ppm";
  {
    std::ofstream file(input, std::ios::binary);
    file << "P6\n" << width << " " << height << "\n255\n";
    for (std::size_t i = 0; i < bgr.size(); i += 3)
      file << char(bgr[i + 2]) << char(bgr[i + 1]) << char(bgr[i]);
  }

  std::vector<std::uint8_t> work, indices(std::size_t{width} * height);
  const double ours = best_seconds(3, [&] { reduce(bgr, work, indices, width, height); });
  std::printf("Reduction to 256 colours with Floyd-Steinberg, %ux%u 24-bit picture\n", width, height);
  std::printf("  %-40s %9.2f ms\n", "ColourTree count + reduce + dithered map", ours * 1e3);

  const std::vector<std::string> magick{"convert", input.string(), "-dither", "FloydSteinberg",
                                        "-colors", "256", output.string()};
  const std::vector<std::string> copy{"convert", input.string(), output.string()};
  if (!run_program(magick)) {
    std::printf("  %-40s not available\n", "convert -dither FloydSteinberg -colors 256");
    return 0;
  }
  const double theirs = best_seconds(3, [&] { run_program(magick); });
  const double io = best_seconds(3, [&] { run_program(copy); });
  std::printf("  %-40s %9.2f ms   ratio %.2f\n", "convert -dither FloydSteinberg -colors 256",
              theirs * 1e3, ours / theirs);
  std::printf("  %-40s %9.2f ms\n", "convert load and save alone", io * 1e3);
  if (theirs > io)
    std::printf("  %-40s %9.2f ms   ratio %.2f\n", "convert reduction without load and save",
                (theirs - io) * 1e3, ours / (theirs - io));
  return 0;
}
