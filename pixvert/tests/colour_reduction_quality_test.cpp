// Reduction of photographs to 256 colours with error diffusion, measured against ImageMagick's
// Floyd-Steinberg reduction of the same pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pixvert/core/reduction/colour_tree.h"
#include "pixvert/core/reduction/palette_info.h"
#include "norv/picture_files.h"
#include "norv/test_support.h"

namespace {

using pixvert::BufferedRows;
using pixvert::ColourTree;
using pixvert::PaletteInfo;

struct Rgb24Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // red, green, blue, rows top-down
};

// A binary PPM (P6, 8 bits) as ImageMagick writes it.
bool parse_ppm(const std::string& data, Rgb24Picture& picture) {
  // read_pnm's pixels hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The P6 test
  // is separate because a picture that was read successfully could still be of another PNM kind.
  const std::optional<norv::test::Picture> read = norv::test::read_pnm(data);
  if (!data.starts_with("P6") || !read) return false;
  picture.width = std::uint32_t(read->width);
  picture.height = std::uint32_t(read->height);
  picture.rgb.clear();
  for (const std::uint32_t c : read->pixels)
    picture.rgb.insert(picture.rgb.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
  return true;
}

// Runs convert with the caller's arguments and captures its standard output. The output name
// "ppm:-" has to come last. A non-zero exit or output that does not parse gives false, and the
// picture should then not be used.
bool magick_picture(const std::vector<std::string>& args, Rgb24Picture& picture) {
  std::vector<std::string> argv{"convert"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back("-depth");
  argv.push_back("8");
  argv.push_back("ppm:-");
  std::string output;
  return norv::test::run_tool(argv, &output) == 0 && parse_ppm(output, picture);
}

// Peak signal-to-noise ratio in decibels over all channel bytes; higher means closer. Both vectors
// need the same non-zero length, as the loop runs over a's size and the sum is divided by it. If
// every byte is off by 1, mse is 1 and the result is about 48.13. Identical data would divide by
// zero, so it scores a flat 99.
double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  const double mse = sum / double(a.size());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Our reduction: count, reduce to 256, map with error diffusion; the mapped picture as RGB.
std::vector<std::uint8_t> reduce_to_256(const Rgb24Picture& picture) {
  const std::size_t stride = std::size_t{picture.width} * 3;
  std::vector<std::uint8_t> bgr(picture.rgb.size());
  // The tree takes blue first, so red and blue change places. This also makes a private copy,
  // which matters because Scan with error diffusion writes corrected values back into its source
  // rows.
  for (std::size_t i = 0; i < bgr.size(); i += 3) {
    bgr[i] = picture.rgb[i + 2];
    bgr[i + 1] = picture.rgb[i + 1];
    bgr[i + 2] = picture.rgb[i];
  }
  PaletteInfo palette;
  EXPECT_EQ(palette.Init(1, 3, 256, 8, 4), S_OK);
  ColourTree tree(256, &palette);
  std::uint32_t rows = picture.height;
  EXPECT_EQ(tree.AddRows(bgr.data(), rows, {picture.width, stride}), S_OK);
  EXPECT_EQ(tree.Reduce(256), S_OK);
  std::vector<std::uint8_t> indices(std::size_t{picture.width} * picture.height);
  BufferedRows source{bgr.data(), {picture.width, stride}, picture.height, 0};
  EXPECT_EQ(tree.Scan(source, indices.data(), rows, 1.0f, picture.width, picture.width, 1), S_OK);
  std::vector<std::uint8_t> mapped(picture.rgb.size());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // The tree hands its colours out red first, the order of Rgb24Picture, so no swap is needed on
    // the way back.
    const auto& c = tree.colour(indices[i]);
    std::copy(c.begin(), c.end(), mapped.begin() + static_cast<std::ptrdiff_t>(3 * i));
  }
  return mapped;
}

TEST(ColourReductionQuality, FloydSteinbergToTwoHundredFiftySixColoursMatchesImageMagick) {
  if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case pictures[] = {
      {"rose", {"rose:"}},
      {"logo", {"logo:"}},
      {"wizard", {"wizard:", "-resize", "50%"}},
      {"gradient", {"-size", "256x192", "xc:", "-sparse-color", "Bilinear",
                    "0,0 red 255,0 yellow 0,191 navy 255,191 seagreen"}},
      {"plasma", {"-size", "192x192", "-seed", "7", "plasma:fractal"}},
  };
  for (const Case& c : pictures) {
    SCOPED_TRACE(c.name);
    Rgb24Picture original;
    ASSERT_TRUE(magick_picture(c.args, original));
    std::vector<std::string> theirs = c.args;
    for (const char* a : {"-dither", "FloydSteinberg", "-colors", "256"}) theirs.push_back(a);
    Rgb24Picture reference;
    // This second run creates the source picture again before reducing it, which is why the plasma
    // case fixes its seed: both runs must start from the same pixels.
    ASSERT_TRUE(magick_picture(theirs, reference));
    ASSERT_EQ(reference.rgb.size(), original.rgb.size());

    const double ours = psnr(original.rgb, reduce_to_256(original));
    const double magick = psnr(original.rgb, reference.rgb);
    std::printf("%-10s ours %.2f dB, ImageMagick %.2f dB\n", c.name, ours, magick);
    // Up to 1 dB below ImageMagick's result still passes.
    EXPECT_GE(ours, magick - 1.0);
  }
}

}  // namespace
