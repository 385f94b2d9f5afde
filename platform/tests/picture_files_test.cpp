// The BMP and PNM fixture files that tests and benchmarks write and read back.
#include "norv/picture_files.h"

#include <gtest/gtest.h>

#include <string>

#include "norv/test_support.h"

namespace {

using norv::test::BmpLayout;
using norv::test::Picture;

// A literal's bytes, zero bytes included.
template <std::size_t N>
std::string raw(const char (&text)[N]) {
  // N counts the literal's closing terminator, so N - 1 drops it. Passing the length keeps a zero
  // byte inside the text, such as the first pixel of the P5 case, where a plain conversion from
  // the literal would stop short.
  return std::string(text, N - 1);
}

// A value for every pixel that differs from its neighbours in each byte it stores.
std::uint32_t pattern(int x, int y, int bits) {
  // One step right adds 7 and one step down adds 31, modulo 256, so a shifted column or row shows
  // up as a wrong index.
  if (bits == 8) return std::uint32_t(x * 7 + y * 31) & 0xFF;
  // Red follows x, green follows y and blue their product, so swapped axes or channels cannot
  // pass. Pixel (1, 0) gives 0x260203. The largest x and y used here, 6 and 4, give 223 and 214,
  // which still fit their bytes; x = 7 would give 260 and spill out of red.
  const std::uint32_t colour =
      std::uint32_t(x * 37 + 1) << 16 | std::uint32_t(y * 53 + 2) << 8 | std::uint32_t(x * y + 3);
  // Only 32-bit pixels carry a fourth byte. It is cut off for 24 bits because the picture read
  // back is expected to have zero there.
  return bits == 32 ? colour | std::uint32_t(x + y + 9) << 24 : colour & 0xFFFFFF;
}

TEST(PictureFiles, BmpFilesReadBackAsWritten) {
  const std::vector<std::uint32_t> four_colours{0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
  struct Case {
    int width, height, bits;
    std::vector<std::uint32_t> palette;
    std::size_t stride;  // bytes a stored row takes, padding included
  };
  // The widths vary the padding to a multiple of four: at 24 bits, width 1 stores 3 bytes in 4,
  // width 2 stores 6 in 8, width 3 stores 9 in 12, and width 4 needs no padding.
  const Case cases[] = {
      {1, 1, 24, {}, 4},   {2, 3, 24, {}, 8},   {3, 2, 24, {}, 12},  {5, 4, 24, {}, 16},  {4, 4, 24, {}, 12},
      {1, 1, 8, {}, 4},    {3, 5, 8, {}, 4},    {5, 2, 8, {}, 8},    {6, 3, 8, four_colours, 8},
      {1, 1, 32, {}, 4},   {3, 2, 32, {}, 12},  {7, 3, 32, {}, 28},
  };
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.bits);
    // With no palette given, an 8-bit file is still expected to hold a full table of 256 entries;
    // the deeper formats hold none.
    const std::size_t entries = c.bits != 8 ? 0 : c.palette.empty() ? 256 : c.palette.size();
    auto value = [&](int x, int y) {
      const std::uint32_t v = pattern(x, y, c.bits);
      // Indexes must stay inside a short palette: pixel (5, 2) has pattern 97, which becomes entry
      // 1 of 4.
      return c.bits == 8 && !c.palette.empty() ? v % std::uint32_t(c.palette.size()) : v;
    };
    const std::string bytes = norv::test::bmp_bytes(c.width, c.height, value, BmpLayout{c.bits, c.palette});
    // 54 bytes of headers, 4 for each table entry, then the padded rows: the 2x3 case at 24 bits
    // has 54 + 0 + 8 * 3 = 78.
    EXPECT_EQ(bytes.size(), 54 + 4 * entries + c.stride * std::size_t(c.height)) << label;
    // The offset of the pixels is stored low byte first. Two bytes are enough to compare, since
    // the largest value here is 54 + 1024 = 1078.
    EXPECT_EQ(std::uint8_t(bytes[10]) | std::uint8_t(bytes[11]) << 8, int(54 + 4 * entries)) << label;
    const std::optional<Picture> back = norv::test::read_bmp(bytes);
    ASSERT_TRUE(back.has_value()) << label;
    ASSERT_EQ(back->width, c.width) << label;
    ASSERT_EQ(back->height, c.height) << label;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const std::uint32_t v = value(x, y);
        // Without a palette the table is a grey ramp, so index 0x1F reads back as 0x1F1F1F; with
        // one, the reader is expected to return the entry's colour and not the index.
        const std::uint32_t wanted = c.bits != 8 ? v : c.palette.empty() ? v << 16 | v << 8 | v : c.palette[v];
        ASSERT_EQ(back->at(x, y), wanted) << label << " at " << x << "," << y;
      }
  }
}

TEST(PictureFiles, BmpRowsAreStoredBottomUpAndTheFileReadsFromDisk) {
  const std::filesystem::path file = norv::test::fresh_dir("picture-files") / "sub" / "two rows.bmp";
  // Nothing here makes the folder "sub", so the writer has to.
  ASSERT_TRUE(norv::test::write_bmp(file, 1, 2, [](int, int y) { return y == 0 ? 0x0000FFu : 0xFF0000u; }));
  const std::string bytes = norv::test::read_file_bytes(file);
  ASSERT_EQ(bytes.size(), 62u);
  // Pixels are stored blue, green, red, so red is the third byte of the row at 54; the second row
  // starts 4 bytes on, at 58, with its blue byte.
  EXPECT_EQ(std::uint8_t(bytes[54 + 2]), 0xFF) << "the bottom row, red, comes first";
  EXPECT_EQ(std::uint8_t(bytes[58]), 0xFF) << "the top row, blue, comes last";
  const auto back = norv::test::read_bmp(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->pixels, (std::vector<std::uint32_t>{0x0000FF, 0xFF0000}));
}

TEST(PictureFiles, ATopDownBmpReadsTopRowFirst) {
  std::string bytes = norv::test::bmp_bytes(1, 2, [](int, int y) { return y == 0 ? 0x0000FFu : 0xFF0000u; });
  // A negative height marks the first stored row as the top one. Only the height at offset 22 is
  // patched, low byte first (FE FF FF FF), so the same stored rows must now read in the opposite
  // order.
  const std::int32_t top_down = -2;
  for (int i = 0; i < 4; ++i) bytes[22 + std::size_t(i)] = char(std::uint32_t(top_down) >> (8 * i));
  const auto back = norv::test::read_bmp(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->pixels, (std::vector<std::uint32_t>{0xFF0000, 0x0000FF}));
}

TEST(PictureFiles, BrokenBmpFilesAreRefused) {
  const std::string whole = norv::test::bmp_bytes(3, 3, [](int, int) { return 0x102030u; });
  std::string compressed = whole;
  // Offset 30 holds the compression kind and offset 28 the bits per pixel; each broken copy
  // changes one byte of a file that is otherwise whole.
  compressed[30] = 1;
  std::string four_bits = whole;
  four_bits[28] = 4;
  std::string index_outside = norv::test::bmp_bytes(1, 1, [](int, int) { return 3u; }, BmpLayout{8, {0, 0xFFFFFF}});
  // The only row takes 4 bytes, the index and three of padding, so the index sits 4 from the end.
  // The table has two entries, which makes 7 too large.
  index_outside[index_outside.size() - 4] = 7;
  // A row of three pixels is 9 bytes and 3 of padding, so "last row cut" loses just a padding byte
  // and must still be refused.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"not a BMP", "PM" + whole.substr(2)},
      {"headers only", whole.substr(0, 54)},
      {"last row cut", whole.substr(0, whole.size() - 1)},
      {"compressed", compressed},
      {"4 bits", four_bits},
      {"index past the table", index_outside},
  };
  for (const auto& [label, bytes] : cases) EXPECT_FALSE(norv::test::read_bmp(bytes).has_value()) << label;
}

TEST(PictureFiles, PnmFilesReadAsColours) {
  struct Case {
    const char* label;
    std::string bytes;
    std::optional<Picture> wanted;
  };
  // Samples are scaled to 255: with a largest value of 15, 5 becomes 5 * 255 / 15 = 0x55. In P4 a
  // set bit is black and each row starts on a new byte, so 0xA0 (101) gives black, white, black
  // and 0x40 (010) the reverse.
  const Case cases[] = {
      {"P6", raw("P6\n2 1\n255\n\x01\x02\x03\xFA\xFB\xFC"), Picture{2, 1, {0x010203, 0xFAFBFC}}},
      {"P6 with comments", raw("P6\n# made by hand\n1 1\n# largest\n255\n\x10\x20\x30"),
       Picture{1, 1, {0x102030}}},
      {"P6 largest 15", raw("P6 1 1 15\n\x0F\x00\x05"), Picture{1, 1, {0xFF0055}}},
      {"P5", raw("P5\n3 1\n255\n\x00\x80\xFF"), Picture{3, 1, {0x000000, 0x808080, 0xFFFFFF}}},
      {"P4 of odd width", raw("P4\n3 2\n\xA0\x40"), Picture{3, 2, {0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF}}},
      {"cut short", raw("P6\n2 1\n255\n\x01\x02\x03"), std::nullopt},
      {"largest over 255", "P6\n1 1\n65535\n\x01\x02\x03\x04\x05\x06", std::nullopt},
      {"P3 (text)", "P3\n1 1\n255\n1 2 3\n", std::nullopt},
      {"no size", "P6\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(norv::test::read_pnm(c.bytes), c.wanted) << c.label;
}

TEST(PictureFiles, PpmFilesRoundTripAtOddSizes) {
  // PPM rows have no padding, so odd widths would reveal a reader or writer that rounds them up as
  // BMP does.
  for (const auto& [width, height] : {std::pair{1, 1}, {3, 2}, {7, 5}}) {
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) picture.pixels.push_back(pattern(x, y, 24));
    const std::filesystem::path file = norv::test::fresh_dir("ppm") / "picture.ppm";
    ASSERT_TRUE(norv::test::write_ppm(file, picture));
    EXPECT_EQ(norv::test::read_pnm(norv::test::read_file_bytes(file)), picture) << width << "x" << height;
  }
}

}  // namespace
