// The 24-bit helpers: the integer square root, the soft slab's fall-off, the hard slab's corner
// rows, the border ring, the separator, clipping and refused depths, and a golden of each.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ctlkit/render24.h"
#include "look_pictures.h"

using look_test::Canvas24;

namespace {

// A negative argument answers 0. The table holds 46340, the largest root whose square fits a
// 32-bit int, because the loop below could not check it: the loop also squares r + 1, and 46341
// squared overflows.
TEST(IntSqrt, AnswersTheLargestRootNotAboveTheArgument) {
  const std::vector<std::pair<int, int>> cases = {{0, 0},   {1, 1},   {3, 1},    {4, 2},     {63, 7},
                                                  {64, 8},  {80, 8},  {81, 9},   {99, 9},    {100, 10},
                                                  {-5, 0},  {288, 16}, {289, 17}, {73984, 272}, {2147395600, 46340}};
  for (const auto& [n, root] : cases) EXPECT_EQ(IntSqrt(n), root) << n;
  for (int n = 0; n < 5000; ++n) {
    const int r = IntSqrt(n);
    ASSERT_TRUE(r * r <= n && (r + 1) * (r + 1) > n) << n;
  }
}

// Black under a white tint: a pixel tinted by a reads (255 a) >> 8.
int Tinted(int a) { return (255 * a) >> 8; }

TEST(SoftSlab, FallsOffFromAlphaInsideToOneAtTheEdge) {
  Canvas24 canvas(40, 30, RGB(0, 0, 0));
  RenderPopupSlab(canvas.header(), canvas.bits(), 0, 0, 40, 30, RGB(255, 255, 255), 8, 64, 1);
  // Along the middle row, from the outer column inwards: t[7] .. t[0], then the interior.
  const int falloff[] = {64, 63, 58, 46, 29, 14, 4, 1};
  // Row 15 lies clear of the 8-pixel bands at the top and bottom, so the fade here comes from the
  // left band alone. The outermost tint of 1 reads 0 on black, just like an untouched pixel; the
  // next test shows that tint on white.
  for (int d = 0; d < 8; ++d) EXPECT_EQ(canvas.at(d, 15) & 0xFF, std::uint32_t(Tinted(falloff[7 - d]))) << d;
  EXPECT_EQ(canvas.at(20, 15) & 0xFF, std::uint32_t(Tinted(64)));
  EXPECT_EQ(canvas.at(39, 15), canvas.at(0, 15));  // the right band mirrors the left
  EXPECT_EQ(canvas.at(0, 0), 0u);                   // outside the rounded corner
}

TEST(SoftSlab, AlphaOneTintsEveryCoveredPixelByOne) {
  Canvas24 canvas(30, 20, RGB(255, 255, 255));
  // A black tint of 1 on white gives 255 + (-255 >> 8) = 254, since shifting a negative number
  // rounds down to -1. With alpha 1 the band starts and ends at the same value, so edge and
  // interior must agree.
  RenderPopupSlab(canvas.header(), canvas.bits(), 0, 0, 30, 20, RGB(0, 0, 0), 8, 1, 1);
  for (int x = 0; x < 30; ++x) EXPECT_EQ(canvas.at(x, 10), 0xFEFEFEu) << x;
  EXPECT_EQ(canvas.at(15, 0), 0xFEFEFEu);
}

TEST(SoftSlab, RadiusOneTintsTheWholeRectangle) {
  Canvas24 canvas(10, 10, RGB(0, 0, 0));
  RenderPopupSlab(canvas.header(), canvas.bits(), 2, 2, 5, 5, RGB(255, 255, 255), 1, 128, 1);
  for (int y = 2; y < 7; ++y) {
    // 255 * 128 >> 8 is 127, or 0x7F. The corners of the 5 x 5 square are included: at radius 1
    // nothing is rounded off or faded.
    for (int x = 2; x < 7; ++x) EXPECT_EQ(canvas.at(x, y), 0x7F7F7Fu);
  }
  EXPECT_EQ(canvas.at(1, 1), 0u);
  EXPECT_EQ(canvas.at(7, 7), 0u);
}

TEST(MenuFrame, RadiusFiveKeepsOnlyTheInnermostColumnOfTheTopRow) {
  Canvas24 canvas(20, 12, RGB(0, 0, 0));
  RenderMenuFrame(canvas.header(), canvas.bits(), 0, 0, 20, 12, RGB(255, 255, 255), 5, 255);
  // Corner rows from the top: 1, 3, 4, 4, 5 pixels wide.
  const int widths[] = {1, 3, 4, 4, 5};
  for (int row = 0; row < 5; ++row) {
    for (int x = 0; x < 5; ++x) {
      // Row 1 is 3 wide, so x = 2, 3 and 4 are tinted. The second check below mirrors both
      // coordinates and so holds the bottom right corner to the same widths.
      const bool tinted = x >= 5 - widths[row];
      EXPECT_EQ(canvas.at(x, row) != 0, tinted) << x << "," << row;
      EXPECT_EQ(canvas.at(19 - x, 11 - row) != 0, tinted) << x << "," << row;
    }
  }
  EXPECT_NE(canvas.at(10, 6), 0u);
}

TEST(MenuBody, BorderWidthZeroIsTheFrame) {
  Canvas24 body(30, 20), frame(30, 20);
  // The fill's alpha is the first of the two, 150, which the frame below also gets. The red border
  // and its alpha of 200 must leave no trace.
  RenderMenuBody(body.header(), body.bits(), 2, 3, 25, 15, RGB(10, 200, 40), RGB(255, 0, 0), 6, 0, 150, 200);
  RenderMenuFrame(frame.header(), frame.bits(), 2, 3, 25, 15, RGB(10, 200, 40), 6, 150);
  EXPECT_EQ(body.bytes(), frame.bytes());
}

TEST(MenuBody, BorderRingAroundTheFill) {
  Canvas24 canvas(30, 20, RGB(0, 0, 0));
  RenderMenuBody(canvas.header(), canvas.bits(), 0, 0, 30, 20, RGB(0, 0, 255), RGB(255, 0, 0), 6, 2, 255, 255);
  EXPECT_EQ(canvas.at(15, 0), 0xFE0000u);   // top border row
  EXPECT_EQ(canvas.at(15, 1), 0xFE0000u);
  EXPECT_EQ(canvas.at(15, 2), 0x0000FEu);   // fill below it
  EXPECT_EQ(canvas.at(0, 10), 0xFE0000u);   // left border column
  EXPECT_EQ(canvas.at(0, 0), 0u);           // outside the corner
}

TEST(MenuItem, TwoLinesAtTheTop) {
  Canvas24 canvas(20, 12, RGB(255, 255, 255));
  RenderMenuItem(canvas.header(), canvas.bits(), 2, 1, 16, 9, RGB(0x19, 0x19, 0x19), 120);
  // The top line uses the colour passed in: 255 + (-27600 >> 8) = 147. The second line uses a grey
  // of 150 that the routine supplies itself: 255 + (-12600 >> 8) = 205.
  const BYTE dark = static_cast<BYTE>(255 + (((0x19 - 255) * 120) >> 8));
  const BYTE grey = static_cast<BYTE>(255 + (((150 - 255) * 120) >> 8));
  EXPECT_EQ(canvas.at(2, 1), RGB(dark, dark, dark));
  EXPECT_EQ(canvas.at(17, 2), RGB(grey, grey, grey));
  EXPECT_EQ(canvas.at(1, 1), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(5, 3), 0xFFFFFFu);
}

// Each routine drawn whole and drawn half outside the bitmap gives the same pixels where both
// lie inside.
using Draw = std::function<void(Canvas24&, int x, int y)>;
// The sizes, colours and alphas are fixed here and callers choose just the place. The name also
// forms the golden's name, so renaming an entry makes it look for another golden.
const std::vector<std::pair<const char*, Draw>>& Routines() {
  static const std::vector<std::pair<const char*, Draw>> routines = {
      {"slab", [](Canvas24& c, int x, int y) { RenderPopupSlab(c.header(), c.bits(), x, y, 40, 30, RGB(0, 0, 80), 9, 200, 1); }},
      {"frame", [](Canvas24& c, int x, int y) { RenderMenuFrame(c.header(), c.bits(), x, y, 40, 30, RGB(250, 220, 20), 7, 180); }},
      {"body", [](Canvas24& c, int x, int y) {
         RenderMenuBody(c.header(), c.bits(), x, y, 40, 30, RGB(40, 90, 200), RGB(250, 250, 250), 10, 3, 160, 230);
       }},
      {"item", [](Canvas24& c, int x, int y) { RenderMenuItem(c.header(), c.bits(), x, y, 40, 9, RGB(0x19, 0x19, 0x19), 120); }},
  };
  return routines;
}

TEST(Render24, ClippedShapesKeepTheirPlace) {
  for (const auto& [name, draw] : Routines()) {
    Canvas24 whole(60, 50), clipped(60, 50);
    draw(whole, 10, 10);
    draw(clipped, -15, -12);
    // The two places differ by 25 columns and 22 rows. The compared area reaches past the shapes'
    // right and bottom edges, so stray pixels on the background fail too.
    for (int y = 0; y + 22 < 50; ++y) {
      for (int x = 0; x + 25 < 60; ++x) {
        ASSERT_EQ(clipped.at(x, y), whole.at(x + 25, y + 22)) << name << " at " << x << "," << y;
      }
    }
  }
}

TEST(Render24, LeavesOtherDepthsAndMissingBitsAlone) {
  for (const auto& [name, draw] : Routines()) {
    Canvas24 deep(50, 40, RGB(1, 2, 3), false, 32);
    const auto before = deep.bytes();
    draw(deep, 2, 2);
    EXPECT_EQ(deep.bytes(), before) << name;
  }
  // With no bits or no header there is nothing to compare; these calls just have to return.
  Canvas24 canvas(10, 10);
  RenderPopupSlab(canvas.header(), nullptr, 0, 0, 10, 10, 0, 3, 100, 1);
  RenderMenuFrame(nullptr, canvas.bits(), 0, 0, 10, 10, 0, 3, 100);
}

TEST(Render24, TopDownBitmapsAreDrawnTheRightWayUp) {
  for (const auto& [name, draw] : Routines()) {
    Canvas24 up(50, 40), down(50, 40, RGB(128, 128, 128), true);
    draw(up, 3, 4);
    draw(down, 3, 4);
    // Pixels are compared, not bytes, because the two bitmaps store their rows in opposite order.
    EXPECT_EQ(up.pixels(), down.pixels()) << name;
  }
}

TEST(Render24, Goldens) {
  for (const auto& [name, draw] : Routines()) {
    // The three channels differ, so a swap of channels in a blend would change the picture.
    Canvas24 canvas(48, 40, RGB(200, 120, 60));
    draw(canvas, 4, 5);
    EXPECT_TRUE(look_test::MatchesGolden(canvas, std::string("render24_") + name));
  }
}

}  // namespace
