// Times the picture library's reduction of a 24-bit picture to 256 colours with
// Floyd-Steinberg error diffusion beside ImageMagick's `convert -dither FloydSteinberg -colors
// 256`, on two photograph-like pictures, and prints each side's PSNR against the picture. The
// ratio compares like with like: both sides are whole commands on the same BMP file (ours is
// `pixconv ... depth=8`, which reduces as the library's 8-bit saves do), each beside its own
// plain load and save, and their system calls, faults and peak memory beside each other. The
// reduction alone, in-process, is printed after, without a ratio.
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
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "pixvert/core/reduction/colour_tree.h"
#include "pixvert/core/reduction/palette_info.h"

namespace {

using norv::bench::best_seconds;
using norv::run_program;


// Counting, reduction and dithered mapping of a copy of the picture (dithering corrects the
// rows it maps in place).
void reduce(const std::vector<std::uint8_t>& bgr, std::vector<std::uint8_t>& work,
            std::vector<std::uint8_t>& indices, pixvert::PaletteInfo& palette, std::uint32_t width,
            std::uint32_t height) {
  work = bgr;
  const std::size_t stride = std::size_t{width} * 3;
  palette.Init(1, 3, 256, 8, 4);
  pixvert::ColourTree tree(256, &palette);
  std::uint32_t rows = height;
  tree.AddRows(work.data(), rows, {width, stride});
  tree.Reduce(256);
  pixvert::BufferedRows source{work.data(), {width, stride}, height, 0};
  tree.Scan(source, indices.data(), rows, 1.0f, width, width, 1);
}

// Peak signal-to-noise ratio, in dB, of `approx` against `exact` (same byte order and size).
double psnr(const std::vector<std::uint8_t>& exact, const std::vector<std::uint8_t>& approx) {
  if (exact.size() != approx.size() || exact.empty()) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < exact.size(); ++i) {
    const double d = double(exact[i]) - double(approx[i]);
    sum += d * d;
  }
  const double mse = sum / double(exact.size());
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The reduced picture as BGR bytes: each index through the palette's entries.
std::vector<std::uint8_t> through_palette(const std::vector<std::uint8_t>& indices,
                                          const pixvert::PaletteInfo& palette) {
  std::vector<std::uint8_t> bgr(indices.size() * 3);
  const auto entries = palette.Entries();
  const std::size_t stride = palette.GetStride();
  for (std::size_t i = 0; i < indices.size(); ++i)
    for (std::size_t c = 0; c < 3; ++c) bgr[i * 3 + c] = entries[indices[i] * stride + c];
  return bgr;
}

// A binary PPM's pixels as BGR bytes; empty when the file is not one of `width` x `height`.
std::vector<std::uint8_t> read_ppm_bgr(const std::filesystem::path& file, std::uint32_t width,
                                       std::uint32_t height) {
  const std::string bytes = norv::test::read_file_bytes(file);
  const std::optional<norv::test::Picture> picture = norv::test::read_pnm(bytes);
  if (!bytes.starts_with("P6") || !picture || std::uint32_t(picture->width) != width ||
      std::uint32_t(picture->height) != height)
    return {};
  std::vector<std::uint8_t> bgr;
  bgr.reserve(picture->pixels.size() * 3);
  for (const std::uint32_t c : picture->pixels)
    bgr.insert(bgr.end(), {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)});
  return bgr;
}

// Two photograph-like pictures as BGR bytes: smooth colour fields with grain, and a landscape
// (a sky gradient over textured, shaded ground with a hard horizon and a few bright objects).
std::vector<std::uint8_t> make_picture(int kind, std::uint32_t width, std::uint32_t height) {
  std::mt19937 rng(1 + kind);
  std::vector<std::uint8_t> bgr(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      const int grain = int(rng() % 17) - 8;
      std::uint8_t* p = &bgr[(std::size_t{y} * width + x) * 3];
      auto channel = [&](double value) {
        return static_cast<std::uint8_t>(std::clamp(int(value * 255.0) + grain, 0, 255));
      };
      if (kind == 0) {
        p[2] = channel(0.5 + 0.5 * std::sin(6.0 * u + 2.0 * v));
        p[1] = channel(0.5 + 0.5 * std::sin(4.0 * v - 3.0 * u + 1.0));
        p[0] = channel(0.5 + 0.5 * std::cos(5.0 * u * v + 2.5 * u));
        continue;
      }
      const double horizon = 0.45 + 0.05 * std::sin(9.0 * u) + 0.02 * std::sin(31.0 * u);
      if (v < horizon) {  // sky: blue to pale haze, a warm sun
        const double sun = std::exp(-((u - 0.7) * (u - 0.7) + (v - 0.15) * (v - 0.15)) * 60.0);
        p[2] = channel(0.35 + 0.5 * v + 0.6 * sun);
        p[1] = channel(0.55 + 0.35 * v + 0.45 * sun);
        p[0] = channel(0.95 - 0.2 * v + 0.1 * sun);
      } else {  // ground: greens and browns in fields, shaded towards the front
        const double field = 0.5 + 0.5 * std::sin(23.0 * u + 7.0 * v * v) * std::cos(17.0 * v);
        const double shade = 0.55 + 0.45 * (1.0 - v) + 0.08 * std::sin(120.0 * u + 80.0 * v);
        p[2] = channel(shade * (0.25 + 0.35 * field));
        p[1] = channel(shade * (0.45 + 0.2 * (1.0 - field)));
        p[0] = channel(shade * (0.15 + 0.1 * field));
      }
    }
  return bgr;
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

  norv::bench::print_timing(
      "both sides as whole commands on the same BMP (load + reduce + save), each beside its own plain load and "
      "save; ours also in-process (count + reduce + dithered map), without a ratio");
  const char* names[] = {"smooth colour fields with grain", "landscape with sky, sun and fields"};
  for (int kind = 0; kind < 2; ++kind) {
    const std::vector<std::uint8_t> bgr = make_picture(kind, width, height);
    const std::filesystem::path input = dir / "source.bmp", output = dir / "out.bmp", copy = dir / "copy.bmp",
                                readable = dir / "out.ppm";
    norv::bench::write_bmp24(input, bgr.data(), width, height);
    std::printf("Reduction to 256 colours with Floyd-Steinberg, %ux%u 24-bit picture: %s\n", width, height,
                names[kind]);

    // The reduced file as BGR bytes, read back through ImageMagick so both sides are measured alike.
    auto quality_of = [&](const std::filesystem::path& file) {
      if (!run_program({norv::bench::kConvert, file.string(), "-depth", "8", "PPM:" + readable.string()})) return 0.0;
      return psnr(bgr, read_ppm_bgr(readable, width, height));
    };
    struct Side {
      const char* name;
      std::vector<std::string> reduce, plain;
    };
    const Side sides[] = {
        {"pixconv depth=8", {PIXCONV_PATH, input.string(), output.string(), "depth=8"},
         {PIXCONV_PATH, input.string(), copy.string()}},
        {"convert -dither FloydSteinberg -colors 256",
         {norv::bench::kConvert, input.string(), "-dither", "FloydSteinberg", "-colors", "256", "BMP3:" + output.string()},
         {norv::bench::kConvert, input.string(), "BMP3:" + copy.string()}},
    };
    double times[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
      if (!run_program(sides[i].reduce)) {
        std::printf("  %-44s not available\n", sides[i].name);
        continue;
      }
      const double quality = quality_of(output);
      times[i] = best_seconds(3, [&] { run_program(sides[i].reduce); });
      const double plain = best_seconds(3, [&] { run_program(sides[i].plain); });
      std::printf("  %-44s %9.2f ms   PSNR %.2f dB   its load and save alone %.2f ms\n", sides[i].name,
                  times[i] * 1e3, quality, plain * 1e3);
    }
    if (times[0] > 0 && times[1] > 0) {
      std::printf("  %-44s ratio %.2f\n", "whole commands, ours / convert", times[0] / times[1]);
      norv::bench::print_command_counts("pixconv", sides[0].reduce, "convert", sides[1].reduce);
      norv::bench::print_counts_reason(
          "ours loads the layer and the picture library, whose list of translators is read from the registry, "
          "a database shared between processes (about 300 reads, each in a transaction of two lock calls); "
          "convert reads its configuration from files");
    }

    std::vector<std::uint8_t> work, indices(std::size_t{width} * height);
    pixvert::PaletteInfo palette;
    const double ours = best_seconds(3, [&] { reduce(bgr, work, indices, palette, width, height); });
    std::printf("  %-44s %9.2f ms   PSNR %.2f dB\n", "in-process: count + reduce + dithered map", ours * 1e3,
                psnr(bgr, through_palette(indices, palette)));
  }
  return 0;
}
