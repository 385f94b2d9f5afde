/*
 * Checks the size arithmetic of the pixel formats, from row to picture data to header with colour
 * table, and the mapping of single-bit codes to indexes.
 */
#include <gtest/gtest.h>

#include "pixvert/pixel_format.h"

namespace {

using namespace pixvert;

struct SizeCase {
  std::uint32_t code;
  std::int32_t width, height;
  std::uint32_t rowBytes, bitsSize, infoSize;
};

TEST(PixelFormat, SizeRules) {
  // Five RGB24 pixels take 15 bytes, padded to a 16-byte row. Three PAL8 rows of 4 make 12, and
  // the total rounds up to 16. 1064 is the 40-byte header plus 256 palette entries of 4 bytes.
  const SizeCase cases[] = {
      {PF_RGB24, 5, 2, 16, 32, 40},
      {PF_PAL4, 1, 1, 4, 16, 1064},
      {PF_RGB24, 0, 10, 0, 0, 40},
      {PF_PAL8, 3, -3, 4, 16, 1064},  // top-down height counts by its size
      {PF_KEY8, 7, 1, 8, 16, 1064},
      {PF_YUV422, 3, 2, 6, 16, 40},    // packed rows, exact length
      {PF_YUV422_10, 2, 2, 8, 16, 40}, // storage bits 32, not the descriptor's 3 bytes
      {PF_RGB30, 1, 1, 8, 16, 40},
      {PF_RGBA32, 4, 4, 16, 64, 40},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code << std::dec << " " << c.width
                                    << "x" << c.height);
    EXPECT_EQ(GetImageBytesForFormat(c.code, c.width), c.rowBytes);
    EXPECT_EQ(GetBitsSizeForFormat(c.code, c.width, c.height), c.bitsSize);
    EXPECT_EQ(GetInfoSizeForBitmap(c.code), c.infoSize);
  }
}

TEST(PixelFormat, OnlySingleBitsUpTo0x40000AreCodes) {
  EXPECT_EQ(pixel_format_index(0x1), 0);
  EXPECT_EQ(pixel_format_index(0x40000), 18);
  EXPECT_EQ(pixel_format_index(0x80000), -1);
  EXPECT_EQ(pixel_format_index(0x401), -1);
  EXPECT_EQ(pixel_format_index(0), -1);
  EXPECT_EQ(GetBitsSizeForFormat(0x401, 4, 4), 0u);
}

TEST(PixelFormat, HugeSizesDoNotWrap) {
  // The true product needs more than 32 bits, so the result sticks at the maximum.
  EXPECT_EQ(GetBitsSizeForFormat(PF_RGBA40, 0x7FFFFFFF, 0x7FFFFFFF), 0xFFFFFFFFu);
}

}  // namespace
