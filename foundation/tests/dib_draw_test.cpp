/*
 * Checks drawing, blending, conversion and scaling, mostly by recomputing each result with a slow
 * per-pixel reference and comparing bytes exactly. Random input comes from generators with fixed
 * seeds, so a failing round repeats on the next run. The rounding is part of what is tested: the
 * operations round differently, and a reference from one test does not fit another. Colour order
 * matters too, as COLORREF has red lowest, GetPixel and SetPixel on 24 bits have red highest, and
 * stored 24-bit pixels begin with blue.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "foundation/dib.h"
#include "win/errors.h"

namespace {

// Fills the padding as well and draws one random number per byte, so changing a size shifts all
// later values of the same generator.
void randomise(Dib& dib, std::mt19937& rng) {
  for (int y = 0; y < dib.Rows(); ++y)
    for (int i = 0; i < dib.GetStride(); ++i) dib.Row(y)[i] = static_cast<std::uint8_t>(rng());
}

// Snapshot in storage order with padding, so index it by stride and stored row, not by rows from
// the top.
std::vector<std::uint8_t> pixels(const Dib& dib) {
  return {dib.GetBits(), dib.GetBits() + dib.GetStride() * dib.Rows()};
}

// Returns one pixel's bytes as stored, with y counted from the top. It needs at least 8 bits per
// pixel; below that the byte count is 0 and the result is empty.
std::vector<int> bytes_at(const Dib& dib, int x, int y) {
  int bpp = dib.GetBitCount() / 8;
  const std::uint8_t* p = dib.Row(y) + x * bpp;
  return std::vector<int>(p, p + bpp);
}

// Blend that subtracts a shifted difference. The shift rounds down, so the result can be one
// higher than with d + (((c - d) * w) >> 8): for d = 0, c = 255, w = 128 this gives 128, the other
// form 127.
int toward(int d, int c, int w) { return d - (((d - c) * w) >> 8); }

TEST(DibDraw, HorizontalLineEdgeCases) {
  Dib dib(8, 8, 24);
  dib.Clear(0);
  // Both end columns are included, so equal ends still draw one pixel.
  dib.DrawHLine(0, 5, 0, RGB(10, 20, 30));
  EXPECT_EQ(bytes_at(dib, 0, 5), (std::vector<int>{30, 20, 10}));
  EXPECT_EQ(bytes_at(dib, 1, 5), (std::vector<int>{0, 0, 0}));
  auto before = pixels(dib);
  // The top byte of the colour is transparency, not opacity: 0xFF draws nothing at all.
  dib.DrawHLine(0, 6, 7, 0xFF000000 | RGB(255, 255, 255));
  EXPECT_EQ(pixels(dib), before);
  dib.Clear(0);
  // Transparency 128 leaves an opacity of 127. Blue 255 over 0 then gives 127, as toward(0, 255,
  // 127) does; rounding the other way would give 126.
  dib.DrawHLine(0, 5, 3, (128u << 24) | RGB(0, 0, 255));
  for (int x = 0; x <= 3; ++x) EXPECT_EQ(bytes_at(dib, x, 5), (std::vector<int>{127, 0, 0})) << x;
  EXPECT_EQ(bytes_at(dib, 4, 5), (std::vector<int>{0, 0, 0}));
}

TEST(DibDraw, VerticalLineCountsRowsFromTheTop) {
  Dib dib(4, 10, 32);
  dib.Clear(0);
  // The ends may come in either order, and rows 2 and 7 are both drawn.
  dib.DrawVLine(1, 7, 2, RGB(1, 2, 3));
  for (int y = 0; y < 10; ++y) {
    bool inside = y >= 2 && y <= 7;
    EXPECT_EQ(dib.GetPixel(1, y), inside ? RGB(1, 2, 3) : 0u) << y;
  }
}

TEST(DibDraw, LineIsClippedAlongItsSlope) {
  Dib dib(20, 20, 8);
  dib.Clear(0);
  // The line enters the picture at (0, 10). Clipping has to move y along with x; setting x to 0
  // alone would start it at row 0 and change the slope.
  dib.DrawLine(-10, 0, 10, 20, 9);
  EXPECT_EQ(dib.Row(10)[0], 9);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(dib.Row(y)[x], 0) << x << "," << y;
  // From there one pixel per row down to the bottom edge.
  for (int y = 10; y < 20; ++y) EXPECT_EQ(dib.Row(y)[y - 10], 9) << y;
}

TEST(DibDraw, LinesMatchABresenhamReference) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    int x1 = int(rng() % 40) - 10, y1 = int(rng() % 40) - 10, x2 = int(rng() % 40) - 10, y2 = int(rng() % 40) - 10;
    // Lines inside the picture: clipping does not move their ends.
    x1 = std::clamp(x1, 0, 15), x2 = std::clamp(x2, 0, 15), y1 = std::clamp(y1, 0, 11), y2 = std::clamp(y2, 0, 11);
    Dib dib(16, 12, 8);
    dib.Clear(0);
    dib.DrawLine(x1, y1, x2, y2, 5);
    std::vector<std::uint8_t> expected(16 * 12, 0);
    // The reference runs from left to right, so the ends are swapped to make dx non-negative, and
    // sy alone carries the vertical direction. DrawLine must give the same pixels whichever end
    // comes first.
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    int dx = x2 - x1, dy = std::abs(y2 - y1), sy = y2 >= y1 ? 1 : -1;
    bool x_major = dx >= dy;
    // The longer axis advances on each step, the shorter one when the error sum reaches the longer
    // length. From (0, 0) to (4, 2) this plots (0,0), (1,0), (2,1), (3,1), (4,2). When both ends
    // are equal, major is 0 and the loop plots a single point.
    int major = x_major ? dx : dy, minor = x_major ? dy : dx, x = x1, y = y1, error = 0;
    for (int i = 0; i <= major; ++i) {
      expected[y * 16 + x] = 5;
      error += minor;
      x_major ? ++x : y += sy;
      if (error >= major) {
        x_major ? y += sy : ++x;
        error -= major;
      }
    }
    for (int yy = 0; yy < 12; ++yy)
      for (int xx = 0; xx < 16; ++xx)
        ASSERT_EQ(dib.Row(yy)[xx], expected[yy * 16 + xx]) << "round " << round << " at " << xx << "," << yy;
  }
}

TEST(DibDraw, ClearStoresTheColourPerDepth) {
  Dib rgb(3, 2, 24);
  // On 24 bits the colour is reordered to blue, green, red.
  rgb.Clear(RGB(1, 2, 3));
  EXPECT_EQ(bytes_at(rgb, 2, 1), (std::vector<int>{3, 2, 1}));
  Dib rgba(3, 2, 32);
  // On 32 bits the value is stored unchanged, so its low byte, red, comes first: the reverse of
  // the 24-bit order.
  rgba.Clear(RGB(1, 2, 3));
  EXPECT_EQ(bytes_at(rgba, 2, 1), (std::vector<int>{1, 2, 3, 0}));
  Dib indexed(3, 2, 8);
  // On 8 bits the low byte is taken as the palette index and the rest is ignored.
  indexed.Clear(0x11223344);
  EXPECT_EQ(indexed.Row(1)[2], 0x44);
}

TEST(DibDraw, RectanglesClip) {
  Dib dib(5, 5, 24);
  dib.Clear(0);
  // Columns -10 to -6 lie wholly outside, and 7 is the code for nothing left after clipping.
  EXPECT_EQ(dib.FillRectAlpha(-10, 0, 5, 5, 255, RGB(1, 1, 1)), 7);
  dib.FillRect(-2, -2, 4, 4, RGB(9, 8, 7));
  EXPECT_EQ(bytes_at(dib, 1, 1), (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(bytes_at(dib, 2, 1), (std::vector<int>{0, 0, 0}));
  // Clipped to columns and rows 1 to 4. The filled pixel (1, 1) turns from 7 into 255 - 7 = 248,
  // the cleared ones into 255.
  dib.InvertRect(1, 1, 10, 10);
  EXPECT_EQ(bytes_at(dib, 1, 1), (std::vector<int>{248, 247, 246}));
  EXPECT_EQ(bytes_at(dib, 4, 4), (std::vector<int>{255, 255, 255}));
  Dib rgba(2, 2, 32);
  // The fourth byte must survive inversion, so it starts with a value that would visibly change.
  rgba.Clear(0x7F000000);
  rgba.InvertRect(0, 0, 2, 2);
  EXPECT_EQ(bytes_at(rgba, 0, 0), (std::vector<int>{255, 255, 255, 0x7F}));
}

TEST(DibDraw, TranslucentRectanglesMatchTheReference) {
  std::mt19937 rng(11);
  for (int bits : {8, 24, 32}) {
    for (int round = 0; round < 20; ++round) {
      Dib dib(9, 7, bits);
      randomise(dib, rng);
      auto before = pixels(dib);
      int alpha = int(rng() % 256);
      COLORREF colour = rng();
      // The ranges produce negative starts, starts beyond the edge and empty sizes, so clipping
      // and the nothing-drawn result are covered too.
      int x = int(rng() % 12) - 3, y = int(rng() % 10) - 3, w = int(rng() % 10), h = int(rng() % 10);
      int result = dib.FillRectAlpha(x, y, w, h, alpha, colour);
      int bpp = bits / 8;
      // The colour in stored byte order: blue, green, red for 24 and 32 bits, or the index in c[0]
      // for 8 bits.
      int c[3] = {bits == 8 ? int(colour & 0xFF) : int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF),
                  int(colour & 0xFF)};
      bool any = false;
      for (int yy = 0; yy < 7; ++yy)
        for (int xx = 0; xx < 9; ++xx) {
          bool inside = xx >= x && xx < x + w && yy >= y && yy < y + h;
          any |= inside;
          for (int k = 0; k < bpp; ++k) {
            // The Dib is stored bottom-up while the rectangle counts rows from the top, so row 0
            // is the last stored one.
            int stored = (7 - 1 - yy) * dib.GetStride() + xx * bpp + k;
            int d = before[stored];
            int want = d;
            // Alpha 255 has to be a plain copy, because the formula would stop short: 255 over 0
            // gives 65025 >> 8 = 254. The fourth byte of a 32-bit pixel never changes.
            if (inside && k < (bits == 8 ? 1 : 3)) want = alpha == 255 ? c[k] : d + (((c[k] - d) * alpha) >> 8);
            ASSERT_EQ(dib.GetBits()[stored], want) << bits << " bits, round " << round;
          }
        }
      // The code depends on the overlap alone: alpha 0 over a covered area still returns 0.
      EXPECT_EQ(result, any ? 0 : 7);
    }
  }
}

TEST(DibDraw, PixelsAndPalette) {
  Dib indexed(2, 2, 8);
  EXPECT_EQ(indexed.FindPaletteIndex(0x00050505), 5);
  // The top byte takes part in the comparison, so an otherwise equal colour with 1 there is not
  // found.
  EXPECT_EQ(indexed.FindPaletteIndex(0x01050505), -1);
  // On an indexed Dib the colour is looked up in the table, and the grey ramp turns 0x00070707
  // into index 7.
  indexed.SetPixel(1, 0, 0x00070707);
  EXPECT_EQ(indexed.Row(0)[1], 7);
  EXPECT_EQ(indexed.GetPixel(1, 0), 0x00070707u);
  Dib rgb(2, 2, 24);
  rgb.SetPixel(0, 1, 0x00112233);
  EXPECT_EQ(bytes_at(rgb, 0, 1), (std::vector<int>{0x33, 0x22, 0x11}));
  EXPECT_EQ(rgb.GetPixel(0, 1), 0x00112233u);
  EXPECT_EQ(Dib(2, 2, 24).FindPaletteIndex(0), -1);
  rgb.SetPixel(5, 5, 1);  // outside: ignored
  // Reading outside the picture gives 0, which cannot be told from a black pixel.
  EXPECT_EQ(rgb.GetPixel(5, 5), 0u);
}

TEST(DibDraw, ReplaceColour) {
  Dib rgb(3, 1, 24);
  rgb.Clear(RGB(1, 2, 3));
  rgb.SetPixel(1, 0, 0x00FFFFFF);
  // Takes COLORREF values with red lowest, unlike SetPixel above. On the 8-bit Dib below the same
  // arguments are palette indices.
  rgb.ReplaceColour(RGB(1, 2, 3), RGB(7, 8, 9));
  EXPECT_EQ(bytes_at(rgb, 0, 0), (std::vector<int>{9, 8, 7}));
  EXPECT_EQ(bytes_at(rgb, 1, 0), (std::vector<int>{255, 255, 255}));
  Dib indexed(3, 1, 8);
  indexed.Clear(4);
  indexed.ReplaceColour(4, 6);
  EXPECT_EQ(indexed.Row(0)[2], 6);
}

// Per-pixel reference of the row blend: weight (alpha m + 255) >> 8, truncating division.
void reference_blend(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* m, int count, int alpha) {
  if (alpha == 0) return;
  for (int i = 0; i < count; ++i) {
    // Adding 255 keeps both ends exact: alpha 255 with mask 255 gives 65280 >> 8 = 255, and mask 0
    // gives 0. The division below truncates toward zero, so a falling value rounds differently
    // from a shift: -255 * 128 / 256 is -127, not -128.
    int w = (alpha * m[i] + 255) >> 8;
    for (int k = 0; k < 3; ++k) {
      int dv = d[3 * i + k];
      if (w == 255) d[3 * i + k] = s[3 * i + k];
      else if (w != 0) d[3 * i + k] = static_cast<std::uint8_t>(dv + ((s[3 * i + k] - dv) * w) / 256);
    }
  }
}

TEST(DibDraw, RowBlendMatchesTheReference) {
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    int count = int(rng() % 20);
    int alpha = round % 3 == 0 ? 255 : int(rng() % 256);
    // One spare pixel follows the row in each buffer. The whole target is compared, so a write
    // past count shows up, and the buffers are not empty when count is 0.
    std::vector<std::uint8_t> dst(3 * count + 3), src(3 * count + 3), mask(count + 1);
    for (auto& b : dst) b = std::uint8_t(rng());
    for (auto& b : src) b = std::uint8_t(rng());
    // Runs of 0 and 255 as well as everything between.
    for (auto& b : mask) b = std::uint8_t(rng() % 3 == 0 ? 0 : rng() % 3 == 0 ? 255 : rng());
    auto want = dst;
    reference_blend(want.data(), src.data(), mask.data(), count, alpha);
    BlendRowThroughMask(dst.data(), src.data(), mask.data(), count, alpha);
    ASSERT_EQ(dst, want) << "round " << round;
  }
}

TEST(DibDraw, BlendThroughMaskClipsAndChecksDepths) {
  Dib target(6, 5, 24), source(4, 4, 24), mask(4, 4, 8);
  std::mt19937 rng(5);
  randomise(target, rng);
  randomise(source, rng);
  mask.Clear(255);
  Dib eight(4, 4, 8), thirty_two(4, 4, 32);
  // The codes tell the causes apart: 4 for a source that is not 24-bit, 3 for a mask that is not
  // 8-bit, 5 for a target that is not 24-bit, 7 for no overlap and 6 for a null picture.
  EXPECT_EQ(target.BlendThroughMask(0, 0, &mask, &thirty_two), 4);
  EXPECT_EQ(target.BlendThroughMask(0, 0, &source, &source), 3);
  EXPECT_EQ(eight.BlendThroughMask(0, 0, &mask, &source), 5);
  EXPECT_EQ(target.BlendThroughMask(10, 0, &mask, &source), 7);
  EXPECT_EQ(target.BlendThroughMask(0, 0, nullptr, &source), 6);
  // Placed at (-1, 3): source and mask are read from column 1, rows 0 and 1 land on rows 3, 4.
  ASSERT_EQ(target.BlendThroughMask(-1, 3, &mask, &source), 0);
  // The mask is 255 throughout, so the covered pixels must equal the source exactly.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bytes_at(target, x, 3 + y), bytes_at(source, x + 1, y));
  EXPECT_EQ(target.BlendThroughMaskRect(0, 0, 4, 0, 2, 2, &mask, &source, 255), 7);
  // Source pixel (1, 1) goes to (4, 0). The 9 x 9 area shrinks to the two columns left in the
  // target and the three rows left in the source, so (5, 2) receives source (2, 3).
  ASSERT_EQ(target.BlendThroughMaskRect(4, 0, 1, 1, 9, 9, &mask, &source, 255), 0);
  EXPECT_EQ(bytes_at(target, 5, 2), bytes_at(source, 2, 3));
}

TEST(DibDraw, ColourThroughMaskMatchesTheReference) {
  std::mt19937 rng(9);
  Dib sixteen(2, 2, 16);
  Dib target(3, 3, 24);
  EXPECT_EQ(target.ColourThroughMask(0, 0, &sixteen, 0), 3);
  EXPECT_EQ(target.ColourThroughMask(0, 0, nullptr, 0), 6);
  // A fully transparent colour would change nothing, yet the mask depth is still checked and
  // reported.
  EXPECT_EQ(target.ColourThroughMask(0, 0, &sixteen, 0xFF000000), 3);
  for (int mask_bits : {8, 32}) {
    for (int bits : {8, 24, 32}) {
      for (int round = 0; round < 10; ++round) {
        Dib dib(7, 5, bits), mask(6, 4, mask_bits);
        randomise(dib, rng);
        randomise(mask, rng);
        for (int y = 0; y < 4; ++y)  // some zero runs and some opaque coverage
          for (int x = 0; x < 6; ++x)
            if (mask_bits == 8 && (x + y + round) % 4 == 0) mask.Row(y)[x] = 0;
            else if (mask_bits == 8 && (x * y + round) % 5 == 0) mask.Row(y)[x] = 255;
        // Odd rounds use an opaque colour. Even rounds allow a top byte up to 0x7F, which gives
        // opacities from 128 to 255.
        COLORREF colour = rng() & (round % 2 ? 0x00FFFFFF : 0x7FFFFFFF);
        int opacity = 255 - int(colour >> 24);
        // Offsets from -2 to 3 and -2 to 2 cut the mask at the edges but leave some overlap, so
        // the call is expected to return 0 in each round.
        int x0 = int(rng() % 6) - 2, y0 = int(rng() % 5) - 2;
        auto before = pixels(dib);
        // Keeps the original pixels for the reference, which needs the values from before
        // blending.
        Dib copy(dib);
        ASSERT_EQ(dib.ColourThroughMask(x0, y0, &mask, colour), 0);
        int bpp = bits / 8;
        int c[3] = {bits == 8 ? int(colour & 0xFF) : int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF),
                    int(colour & 0xFF)};
        for (int y = 0; y < 5; ++y)
          for (int x = 0; x < 7; ++x) {
            int mx = x - x0, my = y - y0;
            bool inside = mx >= 0 && my >= 0 && mx < 6 && my < 4;
            const std::uint8_t* m = inside ? mask.Row(my) + mx * (mask_bits / 8) : nullptr;
            // An 8-bit mask is the coverage itself; a 32-bit mask carries it in its fourth byte.
            int coverage = !inside ? 0 : mask_bits == 8 ? m[0] : m[3];
            // Full opacity skips the multiplication, since 255 * 255 >> 8 is 254 and a fully
            // covered pixel would no longer be replaced outright.
            int w = opacity == 255 ? coverage : (coverage * opacity) >> 8;
            for (int k = 0; k < bpp; ++k) {
              int d = copy.Row(y)[x * bpp + k];
              int want = d;
              if (w != 0 && k < (bits == 8 ? 1 : 3)) {
                // A 32-bit mask brings its own colours on 24 and 32 bits, so the colour argument
                // then supplies just the opacity. An 8-bit target takes the index from the
                // argument with either mask.
                int from = mask_bits == 32 && bits != 8 ? m[k] : c[k];
                want = w == 255 ? from : toward(d, from, w);
              }
              ASSERT_EQ(dib.Row(y)[x * bpp + k], want)
                  << mask_bits << "-bit mask on " << bits << " bits, round " << round << " at " << x << "," << y;
            }
          }
      }
    }
  }
}

TEST(DibDraw, ConvertedTo24) {
  Dib rgb555(1, 1, 16);
  // Each 5-bit channel is 31 and is shifted up by 3 to 248; the low bits are not filled, so white
  // does not become 255.
  rgb555.Row(0)[0] = 0xFF, rgb555.Row(0)[1] = 0xFF;
  auto a = rgb555.CreateConverted24();
  EXPECT_EQ(bytes_at(*a, 0, 0), (std::vector<int>{248, 248, 248}));
  // A 5-6-5 Dib declares its masks.
  struct {
    BITMAPINFOHEADER header;
    // With BI_BITFIELDS the three channel masks follow the header directly. Green has 6 bits here,
    // so its maximum is 63 * 4 = 252 while red and blue reach 248.
    DWORD masks[3];
  } info{{40, 1, 1, 1, 16, BI_BITFIELDS, 4, 0, 0, 0, 0}, {0xF800, 0x07E0, 0x001F}};
  std::uint8_t bits[4] = {0xFF, 0xFF, 0, 0};
  Dib rgb565(reinterpret_cast<BITMAPINFO*>(&info), bits);
  EXPECT_EQ(bytes_at(*rgb565.CreateConverted24(), 0, 0), (std::vector<int>{248, 252, 248}));
  Dib indexed(2, 1, 8);
  indexed.Row(0)[1] = 200;
  EXPECT_EQ(bytes_at(*indexed.CreateConverted24(), 1, 0), (std::vector<int>{200, 200, 200}));
  Dib rgba(1, 1, 32);
  // The value is stored as 33, 22, 11, 44, and the conversion drops the last byte without blending
  // by it.
  rgba.Clear(0x44112233);
  EXPECT_EQ(bytes_at(*rgba.CreateConverted24(), 0, 0), (std::vector<int>{0x33, 0x22, 0x11}));
  EXPECT_EQ(Dib(4, 4, 4).CreateConverted24(), nullptr);
}

TEST(DibDraw, PremultiplyAlpha) {
  Dib dib(1, 1, 32);
  dib.Clear(0x80FF4010);
  dib.PremultiplyAlpha();
  // Colour times alpha divided by 255, truncated: 16 * 128 / 255 = 8, 64 gives 32 and 255 gives
  // 128. The alpha byte itself stays.
  EXPECT_EQ(bytes_at(dib, 0, 0), (std::vector<int>{0x10 * 0x80 / 255, 0x40 * 0x80 / 255, 0xFF * 0x80 / 255, 0x80}));
  Dib rgb(1, 1, 24);
  rgb.Clear(RGB(9, 9, 9));
  // Without an alpha byte there is nothing to multiply by, so a 24-bit Dib is left alone.
  rgb.PremultiplyAlpha();
  EXPECT_EQ(bytes_at(rgb, 0, 0), (std::vector<int>{9, 9, 9}));
}

TEST(DibDraw, ShrinkWholeBlocks) {
  std::vector<std::uint8_t> src(12 * 9, 255), dst(4 * 3, 0);
  ASSERT_EQ(ShrinkPixels(dst.data(), 3, 3, 4, src.data(), 9, 9, 12), S_OK);
  // White comes out as 254 because the reciprocal is truncated: 65536 / 9 = 7281, and 9 * 255 *
  // 7281 >> 16 = 254.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dst[y * 4 + x], 254);
  std::vector<std::uint8_t> big(100);
  // Enlarging from 9 to 10 is refused.
  EXPECT_EQ(ShrinkPixels(big.data(), 10, 10, 12, src.data(), 9, 9, 12), E_FAIL);
}

TEST(DibDraw, ShrinkMatchesTheReference) {
  std::mt19937 rng(13);
  for (int round = 0; round < 30; ++round) {
    // The pixel size comes from the stride, so 24-bit rows are at least 4 pixels wide (a
    // narrower padded row reads as 4-byte pixels).
    int bpp = round % 3 == 0 ? 4 : 3;
    int sw = (bpp == 3 ? 4 : 1) + int(rng() % 12), sh = 1 + int(rng() % 12);
    int dw = 1 + int(rng() % sw), dh = 1 + int(rng() % sh);
    // Even rounds favour sizes that divide evenly, to reach the whole-block case more often: 12 to
    // 5 becomes 12 to 6. Some still do not divide, such as 11 to 5.
    if (round % 2 == 0) dw = sw / std::max(1, sw / dw), dh = sh / std::max(1, sh / dh);
    int src_stride = (sw * bpp + 3) & ~3, dst_stride = (dw * bpp + 3) & ~3;
    std::vector<std::uint8_t> src(src_stride * sh), dst(dst_stride * dh);
    for (auto& b : src) b = std::uint8_t(rng());
    ASSERT_EQ(ShrinkPixels(dst.data(), dw, dh, dst_stride, src.data(), sw, sh, src_stride), S_OK);
    for (int j = 0; j < dh; ++j)
      for (int i = 0; i < dw; ++i)
        for (int k = 0; k < bpp; ++k) {
          int want;
          if (sw % dw == 0 && sh % dh == 0) {
            // Both factors are whole, so each target pixel is the sum of an fx by fy block times a
            // truncated 16-bit reciprocal. This is integer work throughout and must match exactly.
            int fx = sw / dw, fy = sh / dh, sum = 0;
            for (int r = 0; r < fy; ++r)
              for (int c = 0; c < fx; ++c) sum += src[(j * fy + r) * src_stride + (i * fx + c) * bpp + k];
            want = (sum * (65536 / (fx * fy))) >> 16;
          } else {
            // Otherwise each source pixel counts by the area it shares with the target cell. From
            // 3 to 2 columns fx is 1.5, so cell 0 takes column 0 fully and half of column 1.
            double fx = double(sw) / dw, fy = double(sh) / dh, sum = 0;
            for (int r = 0; r < sh; ++r)
              for (int c = 0; c < sw; ++c) {
                double wy = std::max(0.0, std::min((j + 1) * fy, r + 1.0) - std::max(j * fy, double(r)));
                double wx = std::max(0.0, std::min((i + 1) * fx, c + 1.0) - std::max(i * fx, double(c)));
                sum += wy * wx * src[r * src_stride + c * bpp + k];
              }
            want = int(int(65536.0 / (fx * fy)) * sum) >> 16;
          }
          // The area path sums in another order; allow the last bit of a double to differ.
          ASSERT_NEAR(dst[j * dst_stride + i * bpp + k], want, sw % dw == 0 && sh % dh == 0 ? 0 : 1)
              << sw << "x" << sh << " to " << dw << "x" << dh;
        }
  }
}

TEST(DibDraw, CreateShrunk) {
  Dib dib(10, 10, 24);
  dib.Clear(RGB(100, 100, 100));
  auto small = dib.CreateShrunk(4, 4);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->GetWidth(), 4);
  // Flat 100 becomes 99: the area is 6.25, 65536 / 6.25 is cut to 10485, and 625 * 10485 >> 16 =
  // 99.
  EXPECT_EQ(bytes_at(*small, 3, 3), (std::vector<int>{99, 99, 99}));
  EXPECT_EQ(dib.CreateShrunk(11, 4), nullptr);
  // A narrow 24-bit Dib averages its three channels, whatever its row padding.
  Dib narrow(2, 2, 24);
  narrow.Clear(RGB(30, 20, 10));
  // SetPixel has red highest, so the stored bytes are 0x40, 0x30, 0x20. The blue average is (30 +
  // 64) / 4 = 23.
  narrow.SetPixel(1, 0, 0x00203040);
  auto one = narrow.CreateShrunk(1, 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(bytes_at(*one, 0, 0), (std::vector<int>{(10 * 3 + 0x40) / 4, (20 * 3 + 0x30) / 4, (30 * 3 + 0x20) / 4}));
}

TEST(DibDraw, FractionalCopyAtScaleOneIsACopy) {
  // The table is built before it is read. Its row is the share taken away: row 0 keeps a value,
  // row 255 gives 0, and row 128 turns 255 into 127.
  EXPECT_EQ(BuildProductTable(), 0);
  EXPECT_EQ(ProductTable()[0 * 256 + 200], 200);
  EXPECT_EQ(ProductTable()[255 * 256 + 200], 0);
  EXPECT_EQ(ProductTable()[128 * 256 + 255], (255 * 127 + 128) / 255);
  Dib source(5, 4, 32);
  std::mt19937 rng(2);
  randomise(source, rng);
  Dib target(8, 8, 24);
  target.Clear(0);
  source.CopyFractional(target, 2.0, 1.0, 1.0, 1.0, 5, 4);
  // Both pictures are addressed in storage order, so the offset (2, 1) counts from the first
  // stored row, which is the bottom one.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(target.GetBits()[(1 + r) * target.GetStride() + (2 + c) * 3 + k],
                  source.GetBits()[r * source.GetStride() + c * 4 + k]);
  // A half-scale copy of a flat picture stays flat and stays inside the target.
  source.Clear(RGB(10, 20, 30));
  Dib small(3, 3, 24);
  small.Clear(0);
  source.CopyFractional(small, 1.5, 0.25, 0.5, 0.5, 10, 10);
  // The copy starts at column 1.5, so column 0 must stay cleared.
  EXPECT_EQ(bytes_at(small, 0, 0), (std::vector<int>{0, 0, 0}));
  // Two look-ups per mix may round a flat value up by one.
  auto flat = bytes_at(small, 2, 1);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(flat[k], 10 * (k + 1), 1);
}

}  // namespace
