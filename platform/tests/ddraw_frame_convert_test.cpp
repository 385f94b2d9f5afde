// High-colour pixels as the display shows them: each 5- or 6-bit channel widened to 8 bits by
// repeating its top bits below it, for every one of the 65,536 values of both layouts, at every
// row width and at rows that start on any byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "ddraw/frame_convert.h"

namespace {

// A channel of `bits` bits widened to eight.
std::uint32_t widened(std::uint32_t channel, int bits) { return (channel << (8 - bits)) | (channel >> (2 * bits - 8)); }

std::vector<std::uint32_t> converted_every_value(std::uint32_t depth) {
  std::vector<std::uint8_t> raw(65536 * 2);
  for (std::uint32_t v = 0; v < 65536; ++v) {
    raw[2 * v] = std::uint8_t(v);
    raw[2 * v + 1] = std::uint8_t(v >> 8);
  }
  // Rows of 256 pixels, so that the rows' own steps are crossed too.
  std::vector<std::uint32_t> out(65536);
  norv::ddraw::convert_to_xrgb(raw.data(), 512, 256, 256, depth, {}, out.data());
  return out;
}

TEST(FrameConvert, KnownHighColourPixels) {
  struct Case {
    std::uint32_t depth;
    std::uint16_t raw;
    std::uint32_t shown;
  } cases[] = {
      {16, 0xFFFF, 0xFFFFFF}, {16, 0xF800, 0xFF0000}, {16, 0x07E0, 0x00FF00}, {16, 0x001F, 0x0000FF},
      {16, 0x8410, 0x848284}, {16, 0x0821, 0x080408}, {15, 0x7FFF, 0xFFFFFF}, {15, 0x7C00, 0xFF0000},
      {15, 0x03E0, 0x00FF00}, {15, 0x001F, 0x0000FF}, {15, 0x4210, 0x848484}, {15, 0x8000, 0x000000},
  };
  for (const Case& c : cases) {
    const std::uint8_t raw[2] = {std::uint8_t(c.raw), std::uint8_t(c.raw >> 8)};
    std::uint32_t shown = 0;
    norv::ddraw::convert_to_xrgb(raw, 2, 1, 1, c.depth, {}, &shown);
    EXPECT_EQ(shown, c.shown) << c.depth << " bits, raw " << std::hex << c.raw;
  }
}

TEST(FrameConvert, EveryHighColourValueWidensEachChannelAlone) {
  const std::vector<std::uint32_t> sixteen = converted_every_value(16), fifteen = converted_every_value(15);
  for (std::uint32_t v = 0; v < 65536; ++v) {
    const std::uint32_t expected16 =
        (widened(v >> 11, 5) << 16) | (widened((v >> 5) & 63, 6) << 8) | widened(v & 31, 5);
    const std::uint32_t expected15 =
        (widened((v >> 10) & 31, 5) << 16) | (widened((v >> 5) & 31, 5) << 8) | widened(v & 31, 5);
    ASSERT_EQ(sixteen[v], expected16) << "16 bits, raw " << std::hex << v;
    ASSERT_EQ(fifteen[v], expected15) << "15 bits, raw " << std::hex << v;
  }
}

// Rows of every width from 1 to 40 pixels, read from odd addresses and rows padded to an odd
// pitch: every pixel as the widening gives it, and nothing written past each row's end.
TEST(FrameConvert, EveryRowWidthAndAlignmentGivesThePixelsAlone) {
  for (const std::uint32_t depth : {15u, 16u}) {
    for (std::uint32_t width = 1; width <= 40; ++width) {
      SCOPED_TRACE(testing::Message() << depth << " bits, " << width << " pixels a row");
      constexpr std::uint32_t kRows = 3;
      const std::size_t pitch = 2 * width + 3;
      std::vector<std::uint8_t> raw(1 + pitch * kRows);
      for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = std::uint8_t(i * 97 + 31);
      std::vector<std::uint32_t> out(width * kRows + 1, 0xDEADBEEF);
      norv::ddraw::convert_to_xrgb(raw.data() + 1, pitch, width, kRows, depth, {}, out.data());
      for (std::uint32_t y = 0; y < kRows; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
          const std::uint8_t* p = raw.data() + 1 + y * pitch + 2 * x;
          const std::uint32_t v = p[0] | std::uint32_t(p[1]) << 8;
          const std::uint32_t expected =
              depth == 16 ? (widened(v >> 11, 5) << 16) | (widened((v >> 5) & 63, 6) << 8) | widened(v & 31, 5)
                          : (widened((v >> 10) & 31, 5) << 16) | (widened((v >> 5) & 31, 5) << 8) | widened(v & 31, 5);
          ASSERT_EQ(out[y * width + x], expected) << x << ", " << y;
        }
      EXPECT_EQ(out.back(), 0xDEADBEEFu);
    }
  }
}

}  // namespace
