// binsrvpic over binsrv2's bitmap surface: the thumbnail resize against ImageMagick's linear
// resize with either kernel table, the 32-bit resize, conversion to the display palette's
// indices, the blur and its refused sizes, and failures that write nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "ppm.h"

namespace {

using zxr::Px24;
using zxr::test::Photo;

std::string binsrvpic() { return (norv::test::bin_dir() / "binsrvpic").string(); }

// A smooth picture: gentle gradients and a soft disc, what thumbnails are made of.
Photo smooth_picture(int width, int height) {
  Photo photo{width, height, std::vector<Px24>(std::size_t(width) * std::size_t(height))};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = x - width * 0.6, dy = y - height * 0.4;
      const double disc = 120.0 * std::exp(-(dx * dx + dy * dy) / (2.0 * 40.0 * 40.0));
      photo.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = {
          std::uint8_t(std::lround(40 + 150.0 * x / width)), std::uint8_t(std::lround(30 + disc)),
          std::uint8_t(std::lround(200 - 120.0 * y / height + disc / 4))};
    }
  return photo;
}

class Binsrvpic : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = norv::test::fresh_dir("pictures"); }
  void TearDown() override { unsetenv("NORV_CPU_MMX"); }

  // The picture as a BMP file made by ImageMagick from a PPM.
  std::filesystem::path bmp_of(const Photo& photo, const char* name) {
    const auto ppm = dir_ / (std::string(name) + ".ppm"), bmp = dir_ / (std::string(name) + ".bmp");
    zxr::test::write_ppm(ppm, photo);
    EXPECT_EQ(norv::test::run_tool({"convert", ppm.string(), "BMP3:" + bmp.string()}), 0);
    return bmp;
  }
  Photo read(const std::filesystem::path& picture) {
    const auto ppm = dir_ / (picture.stem().string() + ".read.ppm");
    EXPECT_EQ(norv::test::run_tool({"convert", picture.string(), ppm.string()}), 0);
    return zxr::test::read_ppm(ppm);
  }
  int run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{binsrvpic()};
    argv.insert(argv.end(), args.begin(), args.end());
    return norv::test::run_tool(argv);
  }

  std::filesystem::path dir_;
};

TEST_F(Binsrvpic, ThumbnailsAgreeWithImageMagicksLinearResizeAndDifferBetweenTheTables) {
  ASSERT_TRUE(norv::test::have_tool("convert"));
  const auto source = bmp_of(smooth_picture(300, 200), "smooth");
  const auto reference = dir_ / "reference.ppm";
  ASSERT_EQ(norv::test::run_tool({"convert", source.string(), "-filter", "triangle", "-resize", "128x85!",
                                  reference.string()}),
            0);
  const Photo theirs = zxr::test::read_ppm(reference);
  ASSERT_EQ(theirs.width, 128);
  ASSERT_EQ(theirs.height, 85);
  std::vector<Photo> ours;
  for (const char* mmx : {"0", "1"}) {
    for (const bool alpha : {false, true}) {
      SCOPED_TRACE(std::string("NORV_CPU_MMX=") + mmx + (alpha ? " --alpha" : ""));
      setenv("NORV_CPU_MMX", mmx, 1);
      const auto out = dir_ / (std::string("thumb") + mmx + (alpha ? "a" : "") + ".bmp");
      std::vector<std::string> args{"resize", source.string(), out.string(), "128", "85"};
      if (alpha) args.push_back("--alpha");
      ASSERT_EQ(run(args), 0);
      const Photo thumb = read(out);
      ASSERT_EQ(thumb.width, 128);
      ASSERT_EQ(thumb.height, 85);
      const double score = zxr::test::psnr(thumb.pixels, theirs.pixels);
      RecordProperty(std::string("psnr_mmx") + mmx + (alpha ? "_alpha" : ""), std::to_string(score));
      EXPECT_GE(score, 30.0);
      if (!alpha) ours.push_back(thumb);
    }
  }
  // The tables' vertical linear values differ, and with them the thumbnails.
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_NE(ours[0].pixels, ours[1].pixels);
}

TEST_F(Binsrvpic, PaletteIndicesShowTheDisplayPalettesGrid) {
  Photo picture{4, 2, {}};
  // Black and white with no error carried: indices 94 and 107 of the display palette.
  for (int i = 0; i < 4; ++i) picture.pixels.push_back({0, 0, 0});
  for (int i = 0; i < 4; ++i) picture.pixels.push_back({255, 255, 255});
  const auto source = bmp_of(picture, "black_white");
  const auto out = dir_ / "indices.bmp";
  ASSERT_EQ(run({"palette", source.string(), out.string()}), 0);
  std::ifstream in(out, std::ios::binary);
  std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(file.size(), 54u + 1024u + 8u);
  EXPECT_EQ(file[28], 8) << "bits per pixel";
  const std::size_t offset = file[10] | file[11] << 8 | file[12] << 16;
  const int height = file[22] | file[23] << 8;
  ASSERT_EQ(height, 2) << "bottom-up";
  // Bottom-up rows of 4 bytes: the white row first.
  EXPECT_EQ(std::vector<int>(file.begin() + long(offset), file.begin() + long(offset) + 8),
            (std::vector<int>{107, 107, 107, 107, 94, 94, 94, 94}));
  // The colour table holds the grid: entry 94 is (near) black, 107 (near) white.
  const Photo colours = read(out);
  ASSERT_EQ(colours.pixels.size(), 8u);
  EXPECT_LE(colours.pixels[0].g, 8);
  EXPECT_GE(colours.pixels[7].g, 247);
}

TEST_F(Binsrvpic, BlurKeepsAUniformPictureAndRefusesSizesBelowTwo) {
  Photo picture{40, 30, std::vector<Px24>(40 * 30, Px24{60, 120, 180})};
  const auto source = bmp_of(picture, "uniform");
  const auto out = dir_ / "blurred.bmp";
  ASSERT_EQ(run({"blur", source.string(), out.string(), "4", "4"}), 0);
  for (const Px24& p : read(out).pixels) {
    ASSERT_NEAR(p.b, 60, 1);
    ASSERT_NEAR(p.g, 120, 1);
    ASSERT_NEAR(p.r, 180, 1);
  }
  const auto refused = dir_ / "refused.bmp";
  EXPECT_EQ(run({"blur", source.string(), refused.string(), "1", "4"}), 4);
  EXPECT_FALSE(std::filesystem::exists(refused));
  // A horizontal size of 0 blurs nothing: the picture is kept.
  const auto kept = dir_ / "kept.bmp";
  ASSERT_EQ(run({"blur", source.string(), kept.string(), "0", "4"}), 0);
  EXPECT_EQ(read(kept).pixels, picture.pixels);
}

TEST_F(Binsrvpic, FailuresWriteNothing) {
  const auto source = bmp_of(smooth_picture(20, 10), "small");
  const auto out = dir_ / "out.bmp";
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"resize", source.string(), out.string(), "0", "5"}, 1},
      {{"resize", source.string(), out.string(), "5"}, 1},
      {{"resize", (dir_ / "missing.bmp").string(), out.string(), "5", "5"}, 3},
      // The 32-bit resize makes no buffer when one side keeps its size.
      {{"resize", source.string(), out.string(), "20", "40", "--alpha"}, 4},
      {{"resize", source.string(), (dir_ / "no_such_folder" / "out.bmp").string(), "5", "5"}, 5},
      {{"blur", source.string(), out.string(), "x", "2"}, 1},
      {{"frobnicate", source.string(), out.string()}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 3 ? c.args[3] : ""));
    EXPECT_EQ(run(c.args), c.status);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "no_such_folder"));
}

}  // namespace
