// Tiles and the colour effects as a client calls them: block words that carry colours, phases
// and rectangles, in guarded pictures.
#include <gtest/gtest.h>

#include "picture.h"
#include "raster_client.h"
#include "reference.h"

namespace zxr {
namespace {

using test::Picture;

using RasterEffects = test::RasterClient;

// Calls the effects through the client fixture and compares whole pictures, so a write outside the
// asked rectangle shows up as well as a wrong pixel inside it. The tile, brightness and cross-fade
// tests copy the random destination, change the copy pixel by pixel and compare it with what the
// call left; tint and fill expect one flat colour. For those two, word() puts a packed 32-bit
// value where ZxrBlitBlock otherwise holds the source pointer, so that pointer is a number and
// must not be dereferenced. The blur calls share one destination and depend on their order.
const BYTE* word(DWORD value) { return reinterpret_cast<const BYTE*>(std::uintptr_t{value}); }

TEST_F(RasterEffects, TilesRepeatFromTheirPhase) {
  std::mt19937 rng(51);
  Picture<Px24> tile24(5, 3, 2);
  Picture<Px32> tile32(5, 3, 4);
  tile24.randomize(rng);
  tile32.premultiplied(rng);
  // Phase (7, 5) lies past the 5 x 3 tile and starts at tile pixel (2, 2), so its 3 x 2 rectangle
  // reads columns 2 to 4, then rows 2 and 0.
  const struct {
    LONG phaseX, phaseY, width, height;
  } cases[] = {{0, 0, 17, 11}, {2, 1, 17, 11}, {7, 5, 3, 2}, {-1, -4, 13, 7}, {4, 2, 1, 1}};
  for (const auto& c : cases) {
    for (bool alpha : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.phaseX << "," << c.phaseY << " " << c.width << "x" << c.height
                                        << (alpha ? " alpha" : ""));
      Picture<Px24> dst(20, 14, 1);
      dst.randomize(rng);
      std::vector<Px24> expected = dst.pixels();
      for (LONG y = 0; y < c.height; ++y) {
        for (LONG x = 0; x < c.width; ++x) {
          // % keeps the sign of its left operand, so phase -1 gives -1 in the first column; adding
          // 5 makes it 4, and the second % brings sums of 5 and more back into 0 to 4.
          const int tx = int(((x + c.phaseX) % 5 + 5) % 5), ty = int(((y + c.phaseY) % 3 + 3) % 3);
          Px24& d = expected[std::size_t((y + 2) * 20 + x + 1)];
          d = alpha ? test::over24(tile32.at(tx, ty), d) : tile24.at(tx, ty);
        }
      }
      // The rectangle starts at pixel (1, 2): two strides down and one 3-byte pixel across. The
      // largest case ends at column 17, row 12, inside the 20 x 14 picture.
      ZxrBlitBlock block{dst.bits() + 2 * dst.stride() + 3, dst.stride(), c.width, c.height,
                         alpha ? tile32.bits() : tile24.bits(), alpha ? tile32.stride() : tile24.stride(), 0, 0, 0, 0};
      EXPECT_EQ(alpha ? zxr_->TileBlit32(&block, c.phaseX, c.phaseY, 5, 3) : zxr_->TileBlit24(&block, c.phaseX, c.phaseY, 5, 3),
                0);
      EXPECT_TRUE(test::same_pixels(dst.pixels(), expected, 20));
    }
  }
}

TEST_F(RasterEffects, BrightnessChangesOnlyItsRectangle) {
  std::mt19937 rng(52);
  Picture<Px24> p(9, 6, 3);
  p.randomize(rng);
  std::vector<Px24> expected = p.pixels();
  const RECT rect{2, 1, 8, 6};
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) expected[std::size_t(y * 9 + x)] = {0, 0, 0};
  }
  // -300 is beyond the range of a byte, so the channels must stop at 0 and not wrap: 200 - 300
  // would wrap to 156.
  EXPECT_EQ(zxr_->AdjustBrightness24(p.bits(), p.stride(), &rect, -300), 0);
  EXPECT_TRUE(test::same_pixels(p.pixels(), expected, 9));
  // Left is greater than right, so no pixel is covered, yet the call still returns 0. Swapping the
  // edges would lift the black pixels to 100.
  const RECT inverted{8, 1, 2, 6};
  EXPECT_EQ(zxr_->AdjustBrightness24(p.bits(), p.stride(), &inverted, 100), 0);
  EXPECT_TRUE(test::same_pixels(p.pixels(), expected, 9));
}

TEST_F(RasterEffects, BlockWordsCarryTheColours) {
  Picture<Px32> tinted(3, 2);
  std::mt19937 rng(53);
  tinted.randomize(rng);
  // Tint: level 255 in the low byte, then blue 10, green 20, red 30.
  ZxrBlitBlock tint{tinted.bits(), tinted.stride(), 3, 2, word(0x1E140AFF), 0, 0, 0, 0, 0};
  EXPECT_EQ(zxr_->TintBits32(&tint), 0);
  // Alpha comes first. It was random too, so level 255 has to set it as well as the colours.
  EXPECT_EQ(tinted.pixels(), std::vector<Px32>(6, {255, 10, 20, 30}));

  Picture<Px24> filled(11, 2);
  filled.randomize(rng);
  ZxrBlitBlock fill{filled.bits(), filled.stride(), 11, 2, word(0x302010FF), 0, 0, 0, 0, 0};
  EXPECT_EQ(zxr_->BlendFill24(&fill), 0);
  EXPECT_EQ(filled.pixels(), std::vector<Px24>(22, {0x10, 0x20, 0x30}));
}

TEST_F(RasterEffects, CrossFadeUsesTheLevelsLowByte) {
  std::mt19937 rng(54);
  Picture<Px24> src(3, 4, 0), dst(3, 4, 0);
  src.randomize(rng);
  dst.randomize(rng);
  std::vector<Px24> expected = dst.pixels();
  // At level 255 the old value is scaled by 255 / 256 and truncated, so 200 becomes 199, and the
  // source adds nothing.
  for (Px24& px : expected) px = {std::uint8_t(px.b * 255 >> 8), std::uint8_t(px.g * 255 >> 8), std::uint8_t(px.r * 255 >> 8)};
  ZxrBlitBlock block{dst.bits(), dst.stride(), 3, 4, src.bits(), src.stride(), 0, 0, 0, 0};
  EXPECT_EQ(zxr_->CrossFade24(&block, 0x3FF), 0);
  EXPECT_TRUE(test::same_pixels(dst.pixels(), expected, 3));
}

TEST_F(RasterEffects, BlurTakesItsSizeFromTheSource) {
  Picture<Px32> src(8, 5), dst(8, 5);
  std::mt19937 rng(55);
  src.randomize(rng);
  dst.randomize(rng);
  const std::vector<Px32> before = dst.pixels();
  ZxrSurface s{src.bits(), ZXR_FORMAT_ARGB32, src.stride(), 8, 5};
  // The destination gives its size as 0 x 0; the last call must blur all the same, because 8 x 5
  // comes from the source.
  ZxrSurface d{dst.bits(), ZXR_FORMAT_ARGB32, dst.stride(), 0, 0};
  EXPECT_EQ(zxr_->BoxBlur32(&s, &d, 0, 2), 1);
  // Third arguments 0 and 1 return different codes, but both must leave the destination untouched.
  EXPECT_EQ(zxr_->BoxBlur32(&s, &d, 1, 2), -1);
  EXPECT_EQ(dst.pixels(), before);
  EXPECT_EQ(zxr_->BoxBlur32(&s, &d, 2, 2), 0);
  EXPECT_NE(dst.pixels(), before);
}

}  // namespace
}  // namespace zxr
