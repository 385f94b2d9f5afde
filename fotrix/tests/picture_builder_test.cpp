// Bitmap resources are checked against the bytes they come in before a pixel is read.
#include "resourcelib/picture_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Builds packed bitmaps in memory and hands them to ReadPackedBitmap with the depth asked for,
// checking what it reads and what it refuses. The default field values describe a good 4 x 2
// bitmap at 24 bits, so a test changes just the fields it is about. Packed lays header, colour
// table and pixels end to end. The rows that come back point into those bytes, so the vector has
// to outlive what was read from it.
struct Header {
  std::uint32_t size = 40;
  std::int32_t width = 4, height = 2;
  std::uint16_t planes = 1, bits = 24;
  std::uint32_t compression = 0, image_size = 0;
  std::int32_t x_resolution = 0, y_resolution = 0;
  std::uint32_t colours_used = 0, colours_important = 0;
};
static_assert(sizeof(Header) == 40);

// A packed bitmap: the header, `table` colour entries and `pixel_bytes` bytes of pixels.
std::vector<std::uint8_t> Packed(const Header& header, std::size_t table, std::size_t pixel_bytes) {
  std::vector<std::uint8_t> bytes(sizeof header + table * 4 + pixel_bytes, 0x5A);
  std::memcpy(bytes.data(), &header, sizeof header);
  return bytes;
}

TEST(PackedBitmaps, WellFormedBitmapsAreRead) {
  Header picture;  // 4 x 2 at 24 bits: rows of 12 bytes
  auto bytes = Packed(picture, 0, 24);
  auto read = fotrix::ReadPackedBitmap(bytes, 24);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->width, 4);
  EXPECT_EQ(read->height, 2);
  EXPECT_EQ(read->stride, 12u);
  EXPECT_TRUE(read->bottom_up);
  // The top row is the last one stored.
  EXPECT_EQ(read->Row(0), bytes.data() + 40 + 12);

  Header top_down;
  // Five pixels take 15 bytes, rounded up to a multiple of four: 16. Three such rows make the 48
  // bytes passed below.
  top_down.width = 5;
  top_down.height = -3;  // rows of 16 bytes, first row on top
  bytes = Packed(top_down, 0, 48);
  read = fotrix::ReadPackedBitmap(bytes, 24);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->height, 3);
  EXPECT_EQ(read->Row(0), bytes.data() + 40);

  Header mask;
  mask.bits = 8;
  mask.colours_used = 2;  // two table entries, then rows of 4 bytes
  bytes = Packed(mask, 2, 8);
  read = fotrix::ReadPackedBitmap(bytes, 8);
  ASSERT_TRUE(read.has_value());
  // The size counts bytes, not entries: 2 entries of 4 bytes.
  EXPECT_EQ(read->colour_table.size(), 8u);
  // The height is positive, so row 1 of 2 is stored first, right after the header and the 8 table
  // bytes.
  EXPECT_EQ(read->Row(1), bytes.data() + 40 + 8);
}

TEST(PackedBitmaps, DamagedOrOtherBitmapsAreRefused) {
  struct Case {
    const char* what;
    Header header;
    std::size_t table, pixel_bytes;
    std::uint16_t bits;  // asked for
  };
  const auto with = [](auto change) {
    Header h;
    change(h);
    return h;
  };
  // Sizes are kept right where a wrong one could be the reason for the refusal: the 257-colour
  // case brings all 257 entries, the 8-bit one a full table of 256. The last case leaves
  // colours_used at 0, which stands for 256 entries or 1024 bytes, while its 16 entries give 64.
  const Case cases[] = {
      {"a header shorter than 40 bytes", with([](Header& h) { h.size = 12; }), 0, 24, 24},
      {"a header longer than the bytes", with([](Header& h) { h.size = 4000; }), 0, 24, 24},
      {"two planes", with([](Header& h) { h.planes = 2; }), 0, 24, 24},
      {"compressed", with([](Header& h) { h.compression = 1; }), 0, 24, 24},
      {"8 bits where 24 are asked for", with([](Header& h) { h.bits = 8; }), 256, 8, 24},
      {"no width", with([](Header& h) { h.width = 0; }), 0, 24, 24},
      {"a negative width", with([](Header& h) { h.width = -4; }), 0, 24, 24},
      {"no height", with([](Header& h) { h.height = 0; }), 0, 24, 24},
      {"wider than any resource", with([](Header& h) { h.width = 5000; }), 0, 24, 24},
      {"the last row cut short", with([](Header&) {}), 0, 23, 24},
      {"the rows past the end at the largest height", with([](Header& h) { h.height = -4096; }), 0, 24, 24},
      {"more colours than 8 bits hold", with([](Header& h) { h.bits = 8; h.colours_used = 257; }), 257, 8, 8},
      {"the colour table past the end", with([](Header& h) { h.bits = 8; }), 16, 0, 8},
  };
  for (const Case& c : cases) {
    const auto bytes = Packed(c.header, c.table, c.pixel_bytes);
    EXPECT_FALSE(fotrix::ReadPackedBitmap(bytes, c.bits).has_value()) << c.what;
  }
  EXPECT_FALSE(fotrix::ReadPackedBitmap({}, 24).has_value());
}

}  // namespace
