// BMP files written by the engine read back identically in PIL and ImageMagick: 24-bit rows with
// padding, and 8-bit indices with the engine palette. A failed write leaves an old file alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/engine_palette.h"
#include "norv/test_support.h"
#include "pictures/bmp_writer.h"
#include "pictures/picture_memory.h"

namespace vireo {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, which the size checks in the tests then
// catch.
std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Top-down red, green, blue bytes as PIL and ImageMagick read the file.
std::string ViaPil(const fs::path& file) {
  std::string out;
  EXPECT_EQ(norv::test::run_tool({"/usr/bin/python3", "-c",
                                  "import sys\nfrom PIL import Image\n"
                                  "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())",
                                  file.string()},
                                 &out),
            0);
  return out;
}
// A second reader, independent of PIL. The output is raw samples without a header, one byte per
// channel, so it compares directly with the expected string.
std::string ViaMagick(const fs::path& file) {
  std::string out;
  EXPECT_EQ(norv::test::run_tool({"convert", file.string(), "-depth", "8", "rgb:-"}, &out), 0);
  return out;
}

TEST(SaveBmpTest, TwentyFourBitRowsReadBackInPilAndImageMagick) {
  if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick is needed";
  const fs::path file = norv::test::fresh_dir("bmp24") / "_picon.bmp";
  const int width = 5, height = 3, stride = int(DibStride(width, 24));
  // Five pixels take 15 bytes, and rows are padded to a multiple of four, so each row here has one
  // padding byte.
  ASSERT_EQ(stride, 16);
  std::vector<std::uint8_t> bits(std::size_t(stride) * height, 0);
  std::string expected;  // top-down RGB
  // The rows in memory run bottom-up, while the readers give them top-down. Walking y downwards
  // fills both in one pass.
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      // The channels follow different formulas, so swapped channels, flipped rows or a wrong
      // stride change the result. The largest value is 40 * 4 + 7 = 167, so nothing wraps.
      const std::uint8_t r = std::uint8_t(40 * x + 7), g = std::uint8_t(80 * y + 3), b = std::uint8_t(x * y * 20 + 1);
      std::uint8_t* p = bits.data() + y * stride + 3 * x;
      // Pixels are stored as blue, green, red.
      p[0] = b, p[1] = g, p[2] = r;
      expected += {char(r), char(g), char(b)};
    }
  ASSERT_TRUE(SaveBMPfile(file.string().c_str(), width, height, 24, nullptr, bits.data()));
  const auto bytes = ReadAll(file);
  // 54 bytes of headers, then three rows of 16 bytes with their padding.
  ASSERT_EQ(bytes.size(), 54u + 48u);
  EXPECT_EQ(bytes[10], 54);
  EXPECT_EQ(ViaPil(file), expected);
  EXPECT_EQ(ViaMagick(file), expected);
}

TEST(SaveBmpTest, EightBitsWithThePaletteWriteAllEntries) {
  if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick is needed";
  const fs::path file = norv::test::fresh_dir("bmp8") / "indices.bmp";
  const PaletteTable& palette = EnginePalette();
  const int width = 7, height = 2, stride = 8;
  std::vector<std::uint8_t> bits(std::size_t(stride) * height, 0);
  std::string expected;
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      // Some of these exceed a byte and wrap: x = 6, y = 1 gives 308, stored as 52. That does no
      // harm, since the bits and the expected colours use the same wrapped index.
      const std::uint8_t index = std::uint8_t(10 + 33 * x + 100 * y);
      bits[std::size_t(y * stride + x)] = index;
      expected += {char(palette[index].red), char(palette[index].green), char(palette[index].blue)};
    }
  ASSERT_TRUE(SaveBMPfile(file.string().c_str(), width, height, 8, palette.data(), bits.data()));
  const auto bytes = ReadAll(file);
  // The 54 header bytes and 256 palette entries of 4 bytes make 1078; two rows of 8 bytes follow.
  ASSERT_EQ(bytes.size(), 1078u + 16u);
  // The offset of the pixel data, low byte first; it must point past the palette.
  EXPECT_EQ(bytes[10] | bytes[11] << 8, 1078);
  EXPECT_EQ(bytes[46] | bytes[47] << 8, 256);  // colours used
  EXPECT_EQ(ViaPil(file), expected);
  EXPECT_EQ(ViaMagick(file), expected);
}

TEST(SaveBmpTest, AFailedWriteKeepsTheOldFile) {
  const fs::path folder = norv::test::fresh_dir("bmpfail");
  const fs::path file = folder / "kept.bmp";
  // The temporary stream closes at the end of this statement, so the three bytes are on disk
  // before the first write is tried.
  std::ofstream(file) << "old";
  std::vector<std::uint8_t> bits(16, 0);
  // A width of zero is refused, and the refusal must come without emptying the file already under
  // that name.
  EXPECT_FALSE(SaveBMPfile(file.string().c_str(), 0, 1, 24, nullptr, bits.data()));
  EXPECT_FALSE(SaveBMPfile((folder / "no-such-folder" / "x.bmp").string().c_str(), 1, 1, 24, nullptr, bits.data()));
  EXPECT_EQ(ReadAll(file).size(), 3u);
  // Only kept.bmp may remain: a failed write leaves no temporary file and does not create the
  // missing folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vireo
