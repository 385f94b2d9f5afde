// The drawing surface's buffers, rectangle lists and picture helpers: the object made through
// the class table, buffer geometry, the touching-edge rule, list operations against a coverage
// oracle over random lists in arrays of exactly the promised room, resizing through the bound
// surface's cubic kernels, flips, duplicates and the drop shadow's five records.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "binsrv/draw_surface.h"
#include "binsrv/shadow_rects.h"
#include "frame/class_table.h"
#include "draw_support.h"

namespace {

using binsrv::test::Drawing;

// Checks the drawing surface in two ways, with a fresh Drawing for each test. Small cases compare
// exact rectangles, using this operator, while random ones compare coverage() before and after an
// operation, because many different lists can describe the same area. Picture operations are
// compared with a direct call of the kernel or with a copy of the pixels taken first. Buffers that
// the surface allocates are handed back through FreeBuffer while the Drawing still exists.
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Which pixels of a 32 x 32 area a list covers, and how many times.
constexpr int kArea = 32;
// Right and bottom edges are exclusive, and pixel (x, y) is at index y * 32 + x. There is no
// bounds check, so the rectangles must lie within 0 to 32. A pixel covered by two rectangles
// counts 2, which is how overlaps show.
std::vector<int> coverage(std::span<const RECT> rects) {
  std::vector<int> cover(kArea * kArea, 0);
  for (const RECT& r : rects)
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) ++cover[static_cast<std::size_t>(y * kArea + x)];
  return cover;
}

// Sorts two random corners and adds 1 to the far one, so a rectangle is never empty and never
// passes 32: corners 5 and 5 give 5 to 6, and 31 gives an edge of 32.
RECT random_rect(std::mt19937& rng) {
  std::uniform_int_distribution<LONG> at(0, kArea - 1);
  const LONG x0 = at(rng), x1 = at(rng), y0 = at(rng), y1 = at(rng);
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1};
}

TEST(DrawSurface, AnswersItsInterfaceAndKeepsTheSurfaceWhenGivenNull) {
  Drawing draw;
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(draw->QueryInterface(IID_IBitmapSurface, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(draw->QueryInterface(IID_IUnknown, &out), S_OK);
  static_cast<IUnknown*>(out)->Release();
  // Refused, but the surface bound by Drawing stays in use.
  EXPECT_EQ(draw->Initialize(nullptr), E_FAIL);
  // Still bound: resizing runs.
  std::vector<BYTE> source(2 * 2 * 3, 100);
  const BinImageDescriptor from{1, 2, 2, source.data(), 6};
  // With null bits ResizeImage allocates the buffer itself, and the caller has to free it.
  BinImageDescriptor to{1, 4, 4, nullptr, 0};
  ASSERT_EQ(draw->ResizeImage(&from, &to), S_OK);
  draw->FreeBuffer(to.bits);
}

TEST(DrawSurface, BuffersRoundRowsUpToEightBytesAndKeepEightSpare) {
  Drawing draw;
  struct Case {
    LONG width, height, bytes, stride;
  };
  // 5 pixels of 3 bytes are 15, rounded up to 16, while 8 of 4 bytes are already 32. An empty
  // width or height still succeeds and gives a block with its eight spare bytes.
  for (const Case c : {Case{5, 2, 3, 16}, Case{1, 1, 3, 8}, Case{8, 3, 4, 32}, Case{0, 3, 3, 0}, Case{3, 0, 1, 8}}) {
    LONG stride = -1;
    BYTE* bits = nullptr;
    ASSERT_EQ(draw->CreateBuffer(c.width, c.height, c.bytes, &stride, &bits), S_OK);
    EXPECT_EQ(stride, c.stride) << c.width << " x " << c.bytes;
    // Every byte of the block, spare ones included, may be written (ASan would say otherwise).
    std::fill_n(bits, static_cast<std::size_t>(stride) * c.height + 8, BYTE{0x5A});
    EXPECT_EQ(draw->FreeBuffer(bits), S_OK);
  }
  LONG stride = 0;
  // Non-null at first, so the check after the failed call proves that the pointer was cleared.
  BYTE* bits = reinterpret_cast<BYTE*>(1);
  EXPECT_EQ(draw->CreateBuffer(-1, 4, 3, &stride, &bits), E_FAIL);
  EXPECT_EQ(bits, nullptr);
  // The product is far beyond 32 bits; the call must fail and not allocate a small block from a
  // wrapped size.
  EXPECT_EQ(draw->CreateBuffer(0x7FFFFFFF, 0x7FFFFFFF, 3, &stride, &bits), E_FAIL);
  EXPECT_EQ(bits, nullptr);
}

TEST(DrawSurface, IntersectionsOfRectanglesThatOnlyTouchAreEmpty) {
  Drawing draw;
  struct Case {
    RECT clip, rect, expected;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}},   // touching on the right
      {{0, 0, 10, 10}, {0, 10, 10, 20}, {0, 0, 0, 0}},   // touching below
      {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}},  // overlapping
      {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},      // inside
      {{0, 0, 10, 10}, {-5, -5, 20, 20}, {0, 0, 10, 10}},
  };
  for (const Case& c : cases) {
    // A copy, because the intersection is written back over the second argument. An empty one
    // becomes all zeros and the call still returns S_OK.
    RECT r = c.rect;
    EXPECT_EQ(draw->IntersectRect(&c.clip, &r), S_OK);
    EXPECT_TRUE(r == c.expected) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

TEST(DrawSurface, ClippingAListMovesTheLastIntoEachGap) {
  Drawing draw;
  const RECT clip{0, 0, 10, 10};
  // The first lies outside, so the last takes its slot and the count drops to 2. The second is
  // then cut to {5, 5, 10, 10}. The order of the list is therefore not kept.
  std::vector<RECT> list{{20, 20, 30, 30}, {5, 5, 15, 15}, {1, 1, 3, 3}};
  LONG count = 3;
  EXPECT_EQ(draw->ClipRectList(list.data(), &count, &clip), S_OK);
  ASSERT_EQ(count, 2);
  EXPECT_TRUE(list[0] == (RECT{1, 1, 3, 3}));
  EXPECT_TRUE(list[1] == (RECT{5, 5, 10, 10}));
  // A rectangle that only touches the clip is dropped too.
  list = {{10, 0, 20, 10}};
  count = 1;
  EXPECT_EQ(draw->ClipRectList(list.data(), &count, &clip), S_OK);
  EXPECT_EQ(count, 0);
}

TEST(DrawSurface, SubtractingAHoleLeavesFourPiecesOfTheRing) {
  Drawing draw;
  // Room for four, as a hole in the middle splits one rectangle into that many.
  std::vector<RECT> list(4, RECT{0, 0, 0, 0});
  list[0] = {0, 0, 6, 6};
  LONG count = 1;
  const RECT hole{2, 2, 4, 4};
  EXPECT_EQ(draw->SubtractRect(list.data(), &count, &hole), S_OK);
  ASSERT_EQ(count, 4);
  const std::vector<int> cover = coverage({list.data(), 4});
  // 36 pixels less the 4 of the hole leave 32. With no pixel counted twice below, the pieces do
  // not overlap.
  EXPECT_EQ(std::count(cover.begin(), cover.end(), 1), 32);
  EXPECT_EQ(std::count(cover.begin(), cover.end(), 2), 0);
  EXPECT_EQ(cover[2 * kArea + 2], 0);
}

TEST(DrawSurface, SubtractionAgreesWithCoverageAndStaysInItsRoom) {
  Drawing draw;
  std::mt19937 rng(80);
  for (int round = 0; round < 300; ++round) {
    // 0 to 5 rectangles, so the empty list is tried as well.
    const auto n = static_cast<std::size_t>(rng() % 6);
    // Exactly the room the caller promises: three more per rectangle (ASan guards the end).
    std::vector<RECT> list(4 * n);
    for (std::size_t i = 0; i < n; ++i) list[i] = random_rect(rng);
    const RECT cut = random_rect(rng);
    // Taken before the call, which rewrites the list in place. Every rectangle loses the cut
    // separately, so where two overlap outside it the count stays 2.
    std::vector<int> expected = coverage({list.data(), n});
    for (LONG y = cut.top; y < cut.bottom; ++y)
      for (LONG x = cut.left; x < cut.right; ++x) expected[static_cast<std::size_t>(y * kArea + x)] = 0;
    LONG count = static_cast<LONG>(n);
    ASSERT_EQ(draw->SubtractRect(list.data(), &count, &cut), S_OK);
    // Checked before the count is used as a length to read the list.
    ASSERT_LE(static_cast<std::size_t>(count), list.size());
    EXPECT_EQ(coverage({list.data(), static_cast<std::size_t>(count)}), expected) << "round " << round;
  }
}

TEST(DrawSurface, MergingJoinsNeighboursAndDropsDuplicates) {
  Drawing draw;
  struct Case {
    std::vector<RECT> in, out;
  };
  const Case cases[] = {
      {{{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
      {{{0, 0, 10, 10}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
      {{{0, 0, 10, 10}, {0, 10, 10, 20}}, {{0, 0, 10, 20}}},
      {{{3, 3, 4, 4}}, {{3, 3, 4, 4}}},  // fewer than two: left alone
  };
  for (const Case& c : cases) {
    std::vector<RECT> list = c.in;
    LONG count = static_cast<LONG>(list.size());
    EXPECT_EQ(draw->MergeRectList(list.data(), &count), S_OK);
    // Stops here on a wrong count, so the loop below cannot read past the list.
    ASSERT_EQ(static_cast<std::size_t>(count), c.out.size());
    for (std::size_t i = 0; i < c.out.size(); ++i) EXPECT_TRUE(list[i] == c.out[i]);
  }
}

TEST(DrawSurface, MergingAgreesWithCoverageAndNeverGrowsTheList) {
  Drawing draw;
  std::mt19937 rng(81);
  int merged = 0, kept = 0;
  for (int round = 0; round < 300; ++round) {
    // 2 to 9 rectangles, since a shorter list would be left alone anyway.
    const auto n = static_cast<std::size_t>(2 + rng() % 8);
    std::vector<RECT> list(n);  // no room beyond the list (ASan guards the end)
    for (RECT& r : list) r = random_rect(rng);
    const std::vector<RECT> before = list;
    const std::vector<int> cover = coverage(list);
    LONG count = static_cast<LONG>(n);
    const HRESULT hr = draw->MergeRectList(list.data(), &count);
    if (hr == S_FALSE) {
      // More disjoint pieces than the list had room for: nothing changed.
      ++kept;
      EXPECT_EQ(count, static_cast<LONG>(n));
      // The comparison is spelled out because RECT comes from outside this unnamed namespace, and
      // the lookup inside a standard algorithm would not find the operator== defined here.
      EXPECT_TRUE(std::ranges::equal(list, before, [](const RECT& a, const RECT& b) { return a == b; }));
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    ++merged;
    ASSERT_LE(static_cast<std::size_t>(count), n);
    const std::vector<int> after = coverage({list.data(), static_cast<std::size_t>(count)});
    // Merged pieces must be disjoint, so a pixel that was covered three times now counts exactly
    // 1, and one that was bare still counts 0.
    for (std::size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i], std::min(cover[i], 1)) << "round " << round;
  }
  // Makes sure the random lists reached both outcomes; otherwise one branch could go untested.
  EXPECT_GT(merged, 0);
  EXPECT_GT(kept, 0);
}

TEST(DrawSurface, ResizingRunsTheCubicKernelOfEachPairOfTypes) {
  Drawing draw;
  std::mt19937 rng(82);
  for (const LONG fromType : {1, 2}) {
    for (const LONG toType : {1, 2}) {
      // Type 1 has three bytes a pixel and type 2 has four.
      const LONG inBytes = fromType == 1 ? 3 : 4, outBytes = toType == 1 ? 3 : 4;
      std::vector<BYTE> source(static_cast<std::size_t>(7 * 5 * inBytes));
      for (BYTE& b : source) b = static_cast<BYTE>(rng());
      const BinImageDescriptor from{fromType, 7, 5, source.data(), 7 * inBytes};
      BinImageDescriptor to{toType, 12, 9, nullptr, 0};
      ASSERT_EQ(draw->ResizeImage(&from, &to), S_OK);
      ASSERT_NE(to.bits, nullptr);
      // Rows are packed here, 36 or 48 bytes, and not rounded up to eight as CreateBuffer does.
      EXPECT_EQ(to.stride, 12 * outBytes);
      std::vector<BYTE> expected(static_cast<std::size_t>(12 * 9 * outBytes));
      // The scale is destination over source. The kernel has to get the same floats as ResizeImage
      // works out for the bytes to agree.
      const float sx = 12.0f / 7.0f, sy = 9.0f / 5.0f;
      IBitmapSurface* s = draw.bitmap();
      // The strides are those of 7 source and 12 destination pixels: 21 and 36 bytes at three
      // bytes a pixel, 28 and 48 at four.
      if (fromType == 1 && toType == 1) s->ResampleCubic24(source.data(), expected.data(), 21, 36, 12, 9, sx, sy, 0, 0);
      if (fromType == 1 && toType == 2) s->ResampleCubic24To32(source.data(), expected.data(), 21, 48, 12, 9, sx, sy, 0, 0);
      if (fromType == 2 && toType == 1) s->ResampleCubic32To24(source.data(), expected.data(), 28, 36, 12, 9, sx, sy, 0, 0);
      if (fromType == 2 && toType == 2) s->ResampleCubic32(source.data(), expected.data(), 28, 48, 12, 9, sx, sy, 0, 0);
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), to.bits)) << fromType << " to " << toType;
      draw->FreeBuffer(to.bits);
    }
  }
}

TEST(DrawSurface, ResizingRefusesUnknownDestinationsAndSkipsUnknownSources) {
  Drawing draw;
  std::vector<BYTE> pixels(4 * 4 * 3, 7);
  const BinImageDescriptor from{1, 4, 4, pixels.data(), 12};
  BinImageDescriptor to{3, 4, 4, nullptr, 0};
  // The destination type is refused before anything is allocated, so there is nothing to free.
  EXPECT_EQ(draw->ResizeImage(&from, &to), BINSRV_E_IMAGETYPE);
  EXPECT_EQ(to.bits, nullptr);

  // A fill value that would show any write to the destination.
  std::vector<BYTE> out(2 * 2 * 3, 0xEE);
  const BinImageDescriptor unknown{9, 4, 4, pixels.data(), 12};
  BinImageDescriptor into{1, 2, 2, out.data(), 6};
  // An unknown source type counts as success but leaves the destination's pixels as they were.
  EXPECT_EQ(draw->ResizeImage(&unknown, &into), S_OK);
  EXPECT_TRUE(std::ranges::all_of(out, [](BYTE b) { return b == 0xEE; }));

  // Sizes below 1 would make the scale infinite or the buffer negative.
  const BinImageDescriptor empty{1, 0, 4, pixels.data(), 12};
  EXPECT_EQ(draw->ResizeImage(&empty, &into), E_INVALIDARG);
  BinImageDescriptor nothing{1, 0, 0, nullptr, 0};
  EXPECT_EQ(draw->ResizeImage(&from, &nothing), E_INVALIDARG);
  EXPECT_EQ(nothing.bits, nullptr);
}

TEST(DrawSurface, FlippingSwapsRowsAndLeavesSingleRows) {
  Drawing draw;
  struct Case {
    LONG width, height;
  };
  for (const Case c : {Case{2, 3}, Case{3, 4}, Case{4, 1}, Case{0, 5}}) {
    // At least one byte, so that the case of width 0 still has a real address to pass.
    std::vector<BYTE> pixels(static_cast<std::size_t>(std::max<LONG>(c.width * 3 * c.height, 1)));
    // The largest case has 36 bytes, so every byte is different and a misplaced row cannot go
    // unnoticed.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i);
    const std::vector<BYTE> before = pixels;
    EXPECT_EQ(draw->FlipImage24(pixels.data(), c.width, c.height), S_OK);
    const auto row = static_cast<std::size_t>(c.width * 3);
    for (LONG y = 0; y < c.height && row > 0; ++y) {
      // Row y must hold what was row height - 1 - y. With three rows, 0 and 2 change places and
      // row 1 stays.
      const auto from = static_cast<std::size_t>(c.height - 1 - y) * row;
      EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(from),
                             before.begin() + static_cast<std::ptrdiff_t>(from + row),
                             pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row)))
          << c.width << " x " << c.height << " row " << y;
    }
    if (row == 0) {
      EXPECT_EQ(pixels, before);
    }
  }
}

TEST(DrawSurface, DuplicatesCopyEveryRowIntoANewBuffer) {
  Drawing draw;
  for (const LONG type : {1, 2}) {
    const LONG bytes = type == 1 ? 3 : 4;
    std::vector<BYTE> pixels(64);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i + 1);
    // The source rows are 32 bytes apart. Type 1 uses 30 of them, which leaves two bytes of
    // padding, and type 2 uses all 32.
    const BinImageDescriptor source{type, static_cast<SHORT>(type == 1 ? 10 : 8), 2, pixels.data(), 32};
    BinImageDescriptor copy{};
    ASSERT_EQ(draw->DuplicateImage(&source, &copy), S_OK);
    EXPECT_EQ(copy.type, type);
    EXPECT_EQ(copy.width, source.width);
    EXPECT_EQ(copy.height, 2);
    EXPECT_NE(copy.bits, pixels.data());
    // The copy has a stride of its own, the row rounded up to eight bytes: both 30 and 32 give 32.
    EXPECT_EQ(copy.stride, (source.width * bytes + 7) / 8 * 8);
    for (LONG y = 0; y < 2; ++y)
      EXPECT_TRUE(std::equal(pixels.begin() + y * 32, pixels.begin() + y * 32 + source.width * bytes,
                             copy.bits + y * copy.stride));
    draw->FreeBuffer(copy.bits);
  }
  const BinImageDescriptor odd{5, 2, 2, nullptr, 8};
  BinImageDescriptor copy{};
  // The type is refused, and the descriptor still has null bits afterwards.
  EXPECT_EQ(draw->DuplicateImage(&odd, &copy), BINSRV_E_IMAGETYPE);
  EXPECT_EQ(copy.bits, nullptr);
}

TEST(DrawSurface, TheDropShadowIsFiveShadedRectanglesAlongTheRightAndBottom) {
  // A 32 x 32 box with a shadow of 6 each way. The long strips start 6 in from the corner, so they
  // are 32 - 6 = 26 long.
  const auto shadow = binsrv::BuildShadowRects(0, 0, 32, 32, 6, 6);
  // Neighbouring records have equal shades where they meet, so no seam shows: the first ends at
  // the bottom with 160 and 16, and the second starts at the top with the same pair.
  const BinGradientRect expected[5] = {
      {32, 0, 6, 6, 16, 0, 160, 16},   {32, 6, 6, 26, 160, 16, 160, 16}, {0, 32, 6, 6, 16, 160, 0, 16},
      {6, 32, 26, 6, 160, 160, 16, 16}, {32, 32, 6, 6, 160, 16, 16, 0},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    const BinGradientRect& s = shadow[i];
    const BinGradientRect& e = expected[i];
    EXPECT_EQ(std::tie(s.x, s.y, s.width, s.height, s.topLeft, s.topRight, s.bottomLeft, s.bottomRight),
              std::tie(e.x, e.y, e.width, e.height, e.topLeft, e.topRight, e.bottomLeft, e.bottomRight))
        << "record " << i + 1;
  }
}

}  // namespace
