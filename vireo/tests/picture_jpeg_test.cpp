// The built-in JPEG decoder on files made by cjpeg and ImageMagick: colour, greyscale,
// progressive, truncated, empty and four-component (CMYK) pictures, from files and from a
// container stream, compared with djpeg's decoding of the same file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "pictures/jpeg_decoder.h"
#include "support/rjv_writer.h"
#include "vireo/rjv_container.h"

namespace vireo {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Closes the file on return, so a decoder called next sees every byte. An empty vector makes an
// empty file.
void WriteAll(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// djpeg's PNM output as top-down rows of red, green, blue (greyscale repeated three times).
struct Reference {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// Reads the text header of the PNM output, then the samples as raw bytes. P5 means one channel and
// anything else is taken as three. The largest sample value is read only to get past it.
Reference Djpeg(const fs::path& jpeg) {
  std::string out;
  EXPECT_EQ(norv::test::run_tool({"djpeg", "-pnm", jpeg.string()}, &out), 0);
  std::istringstream in(out);
  std::string magic;
  int maxValue = 0;
  Reference r;
  in >> magic >> r.width >> r.height >> maxValue;
  // Exactly one whitespace byte stands between the header and the samples, and the reads above
  // leave it in the stream. Without this, every sample would be shifted by one byte.
  in.get();
  const int channels = magic == "P5" ? 1 : 3;
  std::vector<std::uint8_t> bytes(std::size_t(r.width) * std::size_t(r.height) * std::size_t(channels));
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  // With one channel the offset stays 0 for all three colours, so grey 90 becomes 90, 90, 90.
  for (std::size_t i = 0; i < std::size_t(r.width) * std::size_t(r.height); ++i)
    for (int c = 0; c < 3; ++c) r.rgb.push_back(bytes[i * std::size_t(channels) + std::size_t(channels == 1 ? 0 : c)]);
  return r;
}

// The decoded picture as top-down red, green, blue rows.
std::vector<std::uint8_t> TopDownRgb(const Picture24& p) {
  std::vector<std::uint8_t> rgb;
  // The picture's rows run bottom-up, so the last row in memory comes first. Only width * 3 bytes
  // of a row are read, which leaves out the padding that the reference does not have.
  for (int y = p.height - 1; y >= 0; --y)
    for (int x = 0; x < p.width; ++x) {
      const std::uint8_t* px = p.bits + std::ptrdiff_t(y) * p.stride + x * 3;
      rgb.insert(rgb.end(), {px[2], px[1], px[0]});
    }
  return rgb;
}

class JpegDecoderTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!norv::test::have_tool("cjpeg") || !norv::test::have_tool("djpeg") || !norv::test::have_tool("convert"))
      GTEST_SKIP() << "cjpeg, djpeg and ImageMagick are needed to make and read the pictures";
    folder_ = norv::test::fresh_dir("jpeg");
    source_ = folder_ / "source.ppm";
    // The fixed seed gives the same picture on every run. Both sides are one more than a multiple
    // of 8 (161 = 20 * 8 + 1, 121 = 15 * 8 + 1), so the blocks at the right and bottom edges are
    // only partly used, and rows need padding.
    ASSERT_EQ(norv::test::run_tool({"convert", "-size", "161x121", "-seed", "5", "plasma:", "-depth", "8",
                                    source_.string()}),
              0);
  }
  // Encodes the common source picture into the test folder with the given options. A failure is
  // recorded but does not stop the test, and the path is returned all the same.
  fs::path Cjpeg(const std::string& name, const std::vector<std::string>& options) {
    const fs::path out = folder_ / name;
    std::vector<std::string> argv{"cjpeg"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-outfile", out.string(), source_.string()});
    EXPECT_EQ(norv::test::run_tool(argv), 0);
    return out;
  }
  fs::path folder_, source_;
};

TEST_F(JpegDecoderTest, ColourGreyscaleAndProgressiveMatchDjpegExactly) {
  for (const auto& [name, options] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"colour.jpg", {"-quality", "90"}},
           {"grey.jpg", {"-grayscale"}},
           {"progressive.jpg", {"-progressive"}},
           {"restart.jpg", {"-restart", "1", "-optimize"}}}) {
    SCOPED_TRACE(name);
    const fs::path file = Cjpeg(name, options);
    Picture24 picture;
    ASSERT_TRUE(LoadJPEG(nullptr, file.string().c_str(), picture));
    EXPECT_EQ(picture.kind, PictureKind::kScaledBlock);
    // 161 pixels take 483 bytes, rounded up to 484.
    EXPECT_EQ(picture.stride, (161 * 3 + 3) & ~3);
    const Reference reference = Djpeg(file);
    ASSERT_EQ(picture.width, reference.width);
    ASSERT_EQ(picture.height, reference.height);
    // There is no tolerance: any change to the rounding in the decoder's inverse transform, chroma
    // upsampling or colour conversion shows up here.
    EXPECT_TRUE(TopDownRgb(picture) == reference.rgb);
    FreePicture(picture);
  }
}

TEST_F(JpegDecoderTest, TruncatedFileDecodesWhatIsThereAndEmptyFails) {
  const auto whole = ReadAll(Cjpeg("whole.jpg", {}));
  const fs::path truncated = folder_ / "truncated.jpg";
  // Keeps the first half of the bytes. The load must still succeed and report the full size,
  // although part of the picture data is gone.
  WriteAll(truncated, {whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)});
  Picture24 picture;
  ASSERT_TRUE(LoadJPEG(nullptr, truncated.string().c_str(), picture));
  EXPECT_EQ(picture.width, 161);
  EXPECT_EQ(picture.height, 121);
  // The top rows were in the file and decode as djpeg decodes the whole file.
  const auto rgb = TopDownRgb(picture);
  const Reference reference = Djpeg(folder_ / "whole.jpg");
  // The first 16 rows, 7728 bytes. How far the rest was decoded depends on where the cut fell, so
  // the lower rows are not compared.
  const std::size_t topRows = std::size_t(161) * 3 * 16;
  EXPECT_TRUE(std::equal(rgb.begin(), rgb.begin() + std::ptrdiff_t(topRows), reference.rgb.begin()));
  FreePicture(picture);

  const fs::path empty = folder_ / "empty.jpg";
  WriteAll(empty, {});
  // A stale value on purpose: the 0 expected below shows that a failed load resets the picture and
  // does not leave old dimensions beside a null pointer.
  picture.width = 5;
  EXPECT_FALSE(LoadJPEG(nullptr, empty.string().c_str(), picture));
  EXPECT_EQ(picture.bits, nullptr);
  EXPECT_EQ(picture.width, 0);
  EXPECT_FALSE(LoadJPEG(nullptr, (folder_ / "missing.jpg").string().c_str(), picture));
  const fs::path garbage = folder_ / "garbage.jpg";
  // Long enough not to fail for its length alone, but without the FF D8 marker that starts a JPEG
  // file.
  WriteAll(garbage, std::vector<std::uint8_t>(3000, 0x41));
  EXPECT_FALSE(LoadJPEG(nullptr, garbage.string().c_str(), picture));
}

TEST_F(JpegDecoderTest, FourComponentPicturesAreConvertedToColour) {
  // ImageMagick writes CMYK with the inverted inks of the Adobe marker.
  const fs::path cmyk = folder_ / "cmyk.jpg";
  ASSERT_EQ(norv::test::run_tool({"convert", source_.string(), "-colorspace", "CMYK", "-quality", "95", cmyk.string()}),
            0);
  std::string space;
  norv::test::run_tool({"identify", "-format", "%[colorspace]", cmyk.string()}, &space);
  // Makes sure the file really has four components; with an ordinary colour JPEG the rest would
  // pass without testing the conversion.
  ASSERT_EQ(space, "CMYK");
  Picture24 picture;
  ASSERT_TRUE(LoadJPEG(nullptr, cmyk.string().c_str(), picture));
  ASSERT_EQ(picture.width, 161);
  ASSERT_EQ(picture.height, 121);
  // Against the original picture: the round trip through CMYK and JPEG keeps the colours close.
  std::string original;
  norv::test::run_tool({"convert", source_.string(), "-depth", "8", "rgb:-"}, &original);
  const auto rgb = TopDownRgb(picture);
  ASSERT_EQ(rgb.size(), original.size());
  double total = 0;
  // The cast matters where char is signed: a byte of 200 would otherwise read as -56 and count as
  // 256 away from an equal sample.
  for (std::size_t i = 0; i < rgb.size(); ++i) total += std::abs(int(rgb[i]) - int(std::uint8_t(original[i])));
  // The mean difference per sample, out of 255. Single pixels may be further off, but inks read
  // with the wrong polarity would go far beyond this.
  EXPECT_LT(total / double(rgb.size()), 6.0);
  FreePicture(picture);
}

TEST_F(JpegDecoderTest, ContainerStreamDecodesLikeTheFile) {
  const fs::path file = Cjpeg("stream.jpg", {});
  test::WriterStorage root;
  root.streams.push_back({"Gfx0.jpg", ReadAll(file), {}});
  const test::RjvImage image = test::RjvWriter::Write(root, nullptr);
  std::unique_ptr<RjvContainer> container;
  ASSERT_GE(RjvContainer::Open(RjvMemorySource(image.bytes), container), 0);
  Picture24 fromStream, fromFile;
  // With a container, the name is looked up among its streams, regardless of case: it was stored
  // as "Gfx0.jpg". With a null container, as in the next load, the name is a path on disk.
  ASSERT_TRUE(LoadJPEG(container.get(), "gfx0.JPG", fromStream));
  ASSERT_TRUE(LoadJPEG(nullptr, file.string().c_str(), fromFile));
  EXPECT_TRUE(TopDownRgb(fromStream) == TopDownRgb(fromFile));
  EXPECT_FALSE(LoadJPEG(container.get(), "Gfx1.jpg", fromStream));
  FreePicture(fromFile);
  EXPECT_GE(container->Close(), 0);
}

}  // namespace
}  // namespace vireo
