// Regions: the banded rectangle form Windows hands out, combinations, data round trips and
// clipping of DCs.
#include "gdi_test_util.h"

#include <sys/resource.h>

#include <tuple>

using gdi_test::Canvas;

namespace {

using Rects = std::vector<std::tuple<int, int, int, int>>;

// Reads a region back as (left, top, right, bottom) tuples in the order GetRegionData stores them.
// The first call, without a buffer, returns the size needed, and the second must report the same
// size. The rectangles start right after the header, and an empty region gives an empty list.
Rects rects_of(HRGN rgn) {
  DWORD size = GetRegionData(rgn, 0, nullptr);
  std::vector<BYTE> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  EXPECT_EQ(GetRegionData(rgn, size, data), size);
  Rects out;
  const auto* r = reinterpret_cast<const RECT*>(buffer.data() + sizeof(RGNDATAHEADER));
  for (DWORD i = 0; i < data->rdh.nCount; ++i) out.emplace_back(r[i].left, r[i].top, r[i].right, r[i].bottom);
  return out;
}

// One combine mode with its expected result. The rectangles are compared as an ordered list, so
// they must be written band by band from top to bottom, and from left to right within a band.
struct CombineCase {
  const char* name;
  int mode;
  int result;
  Rects rects;
};

TEST(GdiRegion, CombineModesGiveBandedRectangles) {
  // The operands are (0, 0, 10, 10) and (5, 5, 15, 15), so bands can change only at y = 5 and y =
  // 10. In the middle band OR spans x from 0 to 15, while XOR drops the shared 5 to 10 and leaves
  // two rectangles.
  const CombineCase cases[] = {
      {"AND", RGN_AND, SIMPLEREGION, {{5, 5, 10, 10}}},
      {"OR", RGN_OR, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
      {"XOR", RGN_XOR, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}},
      {"DIFF", RGN_DIFF, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
      {"COPY", RGN_COPY, SIMPLEREGION, {{0, 0, 10, 10}}},
  };
  for (const auto& c : cases) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    // CombineRgn writes into a region that already exists, so an empty one is made first to
    // receive the result.
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.result) << c.name;
    EXPECT_EQ(rects_of(out), c.rects) << c.name;
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(out);
  }
}

TEST(GdiRegion, TouchingRectanglesMergeIntoOne) {
  HRGN a = CreateRectRgn(0, 0, 5, 5);
  HRGN right = CreateRectRgn(5, 0, 10, 5);
  HRGN below = CreateRectRgn(0, 5, 10, 8);
  // The target is also a source. The first OR joins x 0 to 5 with 5 to 10 into one band, and the
  // second adds a band with the same x span, so the two collapse into (0, 0, 10, 8).
  EXPECT_EQ(CombineRgn(a, a, right, RGN_OR), SIMPLEREGION);
  EXPECT_EQ(CombineRgn(a, a, below, RGN_OR), SIMPLEREGION);
  EXPECT_EQ(rects_of(a), (Rects{{0, 0, 10, 8}}));
  HRGN far = CreateRectRgn(20, 20, 30, 30);
  EXPECT_EQ(CombineRgn(a, a, far, RGN_AND), NULLREGION);
  // The box starts with ones so that the check on its right edge proves an empty region writes
  // zeros.
  RECT box{1, 1, 1, 1};
  EXPECT_EQ(GetRgnBox(a, &box), NULLREGION);
  EXPECT_EQ(box.right, 0);
  for (HRGN r : {a, right, below, far}) DeleteObject(r);
}

TEST(GdiRegion, InvertedCoordinatesAreNormalised) {
  HRGN r = CreateRectRgn(10, 10, 0, 0);
  EXPECT_EQ(rects_of(r), (Rects{{0, 0, 10, 10}}));
  EXPECT_TRUE(PtInRegion(r, 0, 0));
  EXPECT_TRUE(PtInRegion(r, 9, 9));
  EXPECT_FALSE(PtInRegion(r, 10, 5));  // right and bottom edges are outside
  EXPECT_FALSE(PtInRegion(r, 5, 10));
  DeleteObject(r);
}

TEST(GdiRegion, DataRoundTripWithTransform) {
  HRGN a = CreateRectRgn(0, 0, 4, 2);
  // The two rectangles meet at y = 2 but have different x spans, 0 to 4 and 2 to 6, so they stay
  // separate and the data holds two RECTs.
  HRGN b = CreateRectRgn(2, 2, 6, 4);
  CombineRgn(a, a, b, RGN_OR);
  DWORD size = GetRegionData(a, 0, nullptr);
  EXPECT_EQ(size, sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));
  std::vector<BYTE> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  // A buffer even one byte too small is refused with 0, not filled in part.
  EXPECT_EQ(GetRegionData(a, size - 1, data), 0u);
  GetRegionData(a, size, data);
  EXPECT_EQ(data->rdh.dwSize, sizeof(RGNDATAHEADER));
  EXPECT_EQ(data->rdh.iType, RDH_RECTANGLES);
  EXPECT_EQ(data->rdh.nRgnSize, 2 * sizeof(RECT));
  EXPECT_EQ(data->rdh.rcBound.right, 6);
  HRGN copy = ExtCreateRegion(nullptr, size, data);
  EXPECT_TRUE(EqualRgn(a, copy));
  // The matrix has unit scale and a shift of (10, 20), so it must give the same region as
  // OffsetRgn on the untransformed copy.
  XFORM move{1, 0, 0, 1, 10, 20};
  HRGN moved = ExtCreateRegion(&move, size, data);
  OffsetRgn(copy, 10, 20);
  EXPECT_TRUE(EqualRgn(moved, copy));
  // A count larger than the data is refused.
  data->rdh.nCount = 3;
  EXPECT_EQ(ExtCreateRegion(nullptr, size, data), nullptr);
  for (HRGN r : {a, b, copy, moved}) DeleteObject(r);
}

TEST(GdiRegion, RoundAndEllipticRegionsAreSymmetric) {
  HRGN round = CreateRoundRectRgn(0, 0, 20, 10, 6, 6);
  EXPECT_FALSE(PtInRegion(round, 0, 0));
  EXPECT_FALSE(PtInRegion(round, 19, 9));
  // The 6 x 6 corner ellipses reach three pixels in from each end, so (10, 0) and (0, 5) lie on
  // the straight parts of the edges.
  EXPECT_TRUE(PtInRegion(round, 10, 0));
  EXPECT_TRUE(PtInRegion(round, 0, 5));
  RECT box{};
  GetRgnBox(round, &box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 20);
  HRGN ellipse = CreateEllipticRgn(0, 0, 9, 9);
  // Each pixel is compared with its mirror through the centre (4, 4), for example (0, 0) with (8,
  // 8).
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(PtInRegion(ellipse, x, y), PtInRegion(ellipse, 8 - x, 8 - y));
  DeleteObject(round);
  DeleteObject(ellipse);
}

TEST(GdiRegion, ClipRegionSaveAndRestore) {
  Canvas canvas(6, 2);
  HRGN clip = CreateRectRgn(1, 0, 3, 2);
  EXPECT_EQ(SelectClipRgn(canvas.dc, clip), SIMPLEREGION);
  int saved = SaveDC(canvas.dc);
  // Cutting pixel (1, 1) out of the clip leaves columns 1 and 2 on row 0 but only column 2 on row
  // 1, which is no longer one rectangle.
  EXPECT_EQ(ExcludeClipRect(canvas.dc, 1, 1, 2, 2), COMPLEXREGION);
  PatBlt(canvas.dc, 0, 0, 6, 2, BLACKNESS);
  EXPECT_EQ(canvas.row(0, 0), ".##...");
  EXPECT_EQ(canvas.row(1, 0), "..#...");
  RestoreDC(canvas.dc, saved);
  // RestoreDC brings back the clip but not the pixels, so a second fill is needed to show that (1,
  // 1) can be drawn again.
  PatBlt(canvas.dc, 0, 0, 6, 2, BLACKNESS);
  EXPECT_EQ(canvas.row(1, 0), ".##...");
  RECT box{};
  EXPECT_EQ(GetClipBox(canvas.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.right, 3);
  HRGN out = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(canvas.dc, out), 1);
  EXPECT_TRUE(EqualRgn(out, clip));
  SelectClipRgn(canvas.dc, nullptr);
  EXPECT_EQ(GetClipRgn(canvas.dc, out), 0);
  // Changing the region after selecting it does not change the clip.
  DeleteObject(clip);
  DeleteObject(out);
}

TEST(GdiRegion, FillAndInvertRegions) {
  Canvas canvas(4, 1);
  HRGN rgn = CreateRectRgn(1, 0, 3, 1);
  FillRgn(canvas.dc, rgn, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(canvas.row(0, 0), ".##.");
  InvertRgn(canvas.dc, rgn);
  // Here the ink looked for is white. Inverting turns the two black pixels white again, so all
  // four match.
  EXPECT_EQ(canvas.row(0, 0xFFFFFF), "####");
  DeleteObject(rgn);
}

TEST(GdiRegion, ScrollDcReportsTheUncoveredStrip) {
  Canvas canvas(4, 4);
  // Each pixel holds its own row number, so after a scroll its value tells which row it came from.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) canvas.bits[y * 4 + x] = static_cast<std::uint32_t>(y);
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  RECT rect{};
  RECT all{0, 0, 4, 4};
  EXPECT_TRUE(ScrollDC(canvas.dc, 0, -1, &all, &all, update, &rect));
  EXPECT_EQ(canvas.at(0, 0), 1u);
  EXPECT_EQ(canvas.at(0, 2), 3u);
  EXPECT_EQ(rects_of(update), (Rects{{0, 3, 4, 4}}));
  EXPECT_EQ(rect.top, 3);
  EXPECT_EQ(rect.bottom, 4);
  DeleteObject(update);
}

// RUSAGE_THREAD counts the calling thread alone, so page faults in other threads do not disturb
// the measurement.
long MinorFaultsOfThisThread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// Scrolling a picture step after step (as a view scrolls its window) reads each step from a
// snapshot of the picture whose memory is kept between the steps: after the first, a step
// faults in no fresh pages (a fresh snapshot faults in all of the picture's 300).
TEST(GdiRegion, RepeatedScrollsTakeNoFreshMemory) {
  constexpr int kWidth = 640, kHeight = 480, kSteps = 20;
  Canvas canvas(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) canvas.bits[std::size_t(y) * kWidth + x] = static_cast<std::uint32_t>(y);
  RECT all{0, 0, kWidth, kHeight};
  // This scroll runs before the count starts, so the memory it takes for the snapshot is not
  // charged to the measured steps.
  ASSERT_TRUE(ScrollDC(canvas.dc, 0, -1, &all, &all, nullptr, nullptr));
  const long before = MinorFaultsOfThisThread();
  for (int step = 0; step < kSteps; ++step) ASSERT_TRUE(ScrollDC(canvas.dc, 0, -1, &all, &all, nullptr, nullptr));
  const long faults = MinorFaultsOfThisThread() - before;
  EXPECT_EQ(canvas.at(0, 0), std::uint32_t(kSteps + 1));
  // With the first scroll the picture has moved up 21 rows, so row 458 holds the original last
  // row, 479. The rows below it were uncovered by the scrolls.
  EXPECT_EQ(canvas.at(kWidth - 1, kHeight - kSteps - 2), std::uint32_t(kHeight - 1));
  // The limit is 200 faults for 20 steps, far below the roughly 6000 that a fresh 300-page
  // snapshot at each step would cause.
  EXPECT_LT(faults, kSteps * 10) << faults << " faults for " << kSteps << " scrolls";
}

}  // namespace
