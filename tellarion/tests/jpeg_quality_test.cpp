// The JPEG quality read from the quantization tables, against cjpeg's quality setting and
// ImageMagick's own estimate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "norv/test_support.h"
#include "reduction/jpeg_quality.h"

namespace {

using tellarion::reduction::EstimateJpegQuality;
using tellarion::reduction::HasJpegName;

// SetUp writes one small picture, in.ppm, and each test has cjpeg() encode it at the quality it
// wants, so the files of one test differ only in quality and colour.
class JpegQualityTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!norv::test::have_tool("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
    // A small colour picture with detail in both channels.
    std::ofstream ppm(folder_ / "in.ppm", std::ios::binary);
    // The binary P6 header promises 64 * 48 pixels of three bytes, so exactly 9216 bytes have to
    // follow it.
    ppm << "P6\n64 48\n255\n";
    // The first two channels peak at 63 * 4 = 252 and 47 * 5 = 235 and fit a byte; only the
    // product x * y needs the mask.
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) ppm << char(x * 4) << char(y * 5) << char((x * y) & 255);
  }
  // The quality and the "g" suffix go into the name, so that q75.jpg and q75g.jpg do not overwrite
  // each other.
  std::string cjpeg(int quality, bool grey = false) {
    auto file = folder_ / "q";
    file += std::to_string(quality) + (grey ? "g" : "") + ".jpg";
    const std::string out = file.string();
    std::vector<std::string> argv = {"cjpeg", "-quality", std::to_string(quality), "-outfile", out};
    if (grey) argv.push_back("-grayscale");
    argv.push_back((folder_ / "in.ppm").string());
    EXPECT_EQ(norv::test::run_tool(argv), 0);
    return out;
  }
  std::filesystem::path folder_ = norv::test::fresh_dir("jpeg-quality");
};

TEST_F(JpegQualityTest, InvertsTheStandardScaling) {
  // cjpeg quality -> largest luminance entry -> estimate:
  //   50 -> 121 (s 100) -> 50;  25 -> 242 (s 200) -> 25;  99 -> 2 (s 1) -> 100;
  //   75 -> 61 (s 50) -> 75;  90 -> 24 (s 19) -> 91;  95 -> 12 (s 9) -> 96;  35 -> 172 (s 142) -> 35
  struct Case {
    int quality, expected;
  };
  // Integer truncation explains the estimates that are one too high. For 90 the largest entry is
  // 24, 24 * 100 / 121 truncates to 19, and (200 - 19) / 2 = 90.5 rounds up to 91.
  for (const Case& c : {Case{50, 50}, Case{25, 25}, Case{99, 100}, Case{75, 75}, Case{90, 91}, Case{95, 96},
                        Case{35, 35}, Case{100, 100}}) {
    SCOPED_TRACE(c.quality);
    EXPECT_EQ(EstimateJpegQuality(cjpeg(c.quality)), c.expected);
  }
}

TEST_F(JpegQualityTest, AgreesWithImageMagickWithinOne) {
  if (!norv::test::have_tool("identify")) GTEST_SKIP() << "ImageMagick is not installed";
  for (int quality : {25, 30, 40, 50, 60, 70, 75, 80, 85, 90, 95, 100}) {
    SCOPED_TRACE(quality);
    const std::string file = cjpeg(quality);
    std::string theirs;
    ASSERT_EQ(norv::test::run_tool({"identify", "-format", "%Q", file}, &theirs), 0);
    // One step of tolerance absorbs rounding such as 90 being read back as 91.
    EXPECT_NEAR(EstimateJpegQuality(file), std::atoi(theirs.c_str()), 1);
  }
}

TEST_F(JpegQualityTest, GreyPicturesAndDamagedFiles) {
  // The estimate for a file with a single table is 1, whatever quality it was encoded at.
  EXPECT_EQ(EstimateJpegQuality(cjpeg(75, true)), 1);  // one table
  // The bytes open like a JPEG, but the segment length that follows is read from the letters "no",
  // 0x6E6F or 28271 bytes, far past the end of the file.
  std::ofstream(folder_ / "broken.jpg", std::ios::binary) << "\xFF\xD8\xFF\xE0not really";
  EXPECT_EQ(EstimateJpegQuality((folder_ / "broken.jpg").string()), 100);
  EXPECT_EQ(EstimateJpegQuality((folder_ / "missing.jpg").string()), 100);
}

TEST(JpegNameTest, ExtensionsInAnyCase) {
  for (const char* name : {"a.jpg", "C:\\X\\B.JPEG", "c.JpG"}) EXPECT_TRUE(HasJpegName(name)) << name;
  // "jpg" has no dot, and the other names come close to an accepted extension without matching it
  // whole.
  for (const char* name : {"a.png", "jpg", "a.jpgx", "a.jpe", ".jp"}) EXPECT_FALSE(HasJpegName(name)) << name;
}

}  // namespace
