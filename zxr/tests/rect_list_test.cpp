// Rectangle-list operations: the worked cases, and random lists checked against a coverage
// bitmap (same pixels covered, no pixel covered twice).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "zxr/kernels/rect_list.h"

// Checks the list kernels either by exact result or by coverage. The worked cases compare whole
// lists, so the order of the pieces counts there; the random tests compare the pixel counts from
// coverage() before and after a call, so any split into pieces passes if it covers the right
// pixels once. The random lists come from fixed seeds, which makes a failing round repeatable. The
// two RECT operators stand at global scope, beside RECT itself, so that lookup from inside
// std::vector and gtest finds them.
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// gtest uses this to print the rectangles of a failed comparison.
std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace zxr {
namespace {

constexpr int kField = 48;

// How many rectangles of the list cover each pixel of a kField x kField field.
std::vector<int> coverage(const std::vector<RECT>& rects) {
  std::vector<int> counts(kField * kField, 0);
  for (const RECT& r : rects) {
    // The loop bounds are cut to the field, so a rectangle reaching outside it cannot index past
    // counts; one with no width or height adds nothing.
    for (int y = std::max(0, int(r.top)); y < std::min(kField, int(r.bottom)); ++y) {
      for (int x = std::max(0, int(r.left)); x < std::min(kField, int(r.right)); ++x) ++counts[y * kField + x];
    }
  }
  return counts;
}

std::vector<RECT> random_list(std::mt19937& rng, int count) {
  std::vector<RECT> list;
  for (int i = 0; i < count; ++i) {
    // Left and top are at most 46, so the moduli below are at least 1. With l = 46, r is 47:
    // rectangles are never empty and stay inside the field.
    const LONG l = LONG(rng() % (kField - 1)), t = LONG(rng() % (kField - 1));
    const LONG r = l + 1 + LONG(rng() % (kField - l - 1)), b = t + 1 + LONG(rng() % (kField - t - 1));
    // Share edges often, so that the equal-top and equal-bottom cases are exercised.
    list.push_back(rng() % 3 == 0 && !list.empty() ? RECT{l, list.back().top, r, list.back().bottom} : RECT{l, t, r, b});
  }
  return list;
}

TEST(RectList, ClipTouchingIsInside) {
  // A rectangle that only touches the edge keeps its place with zero width; one unit further, it
  // becomes all zeros.
  EXPECT_EQ(clip_rect({0, 0, 10, 10}, {10, 0, 20, 5}), (RECT{10, 0, 10, 5}));
  EXPECT_EQ(clip_rect({0, 0, 10, 10}, {11, 0, 20, 5}), (RECT{0, 0, 0, 0}));
  EXPECT_EQ(clip_rect({0, 0, 10, 10}, {-5, 3, 4, 20}), (RECT{0, 3, 4, 10}));
}

TEST(RectList, DropOutsideMovesTheLastIntoTheGap) {
  std::vector<RECT> list{{50, 50, 60, 60}, {-5, 0, 5, 5}, {8, 8, 20, 20}};
  // The first rectangle is dropped and the last takes slot 0, so the order changes. Survivors are
  // also clipped: {8, 8, 20, 20} becomes {8, 8, 10, 10}.
  const std::size_t n = drop_rects_outside(list, {0, 0, 10, 10});
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(list[0], (RECT{8, 8, 10, 10}));
  EXPECT_EQ(list[1], (RECT{0, 0, 5, 5}));
}

TEST(RectList, SubtractWorkedCases) {
  std::vector<RECT> list{{0, 0, 20, 20}};
  subtract_rect_from_list(list, {5, 5, 15, 15});
  // The bottom and top strips take the full width and the sides only rows 5 to 15, so nothing
  // overlaps: 100 + 100 + 50 + 50 = 400 - 100.
  EXPECT_EQ(list, (std::vector<RECT>{{0, 15, 20, 20}, {0, 0, 20, 5}, {15, 5, 20, 15}, {0, 5, 5, 15}}));
  std::vector<RECT> only{{2, 2, 4, 4}};
  subtract_rect_from_list(only, {0, 0, 10, 10});
  EXPECT_TRUE(only.empty());
}

TEST(RectList, MergeWorkedCases) {
  EXPECT_EQ(merge_rect_list({{0, 0, 10, 10}, {5, 0, 15, 10}}), (std::vector<RECT>{{0, 0, 15, 10}}));
  EXPECT_EQ(merge_rect_list({{0, 0, 10, 10}, {10, 0, 20, 10}}), (std::vector<RECT>{{0, 0, 20, 10}}));
  const std::vector<RECT> merged = merge_rect_list({{0, 0, 10, 10}, {5, 5, 15, 15}});
  EXPECT_EQ(merged.size(), 3u);
  const std::vector<int> counts = coverage(merged);
  int covered = 0;
  for (int c : counts) {
    EXPECT_LE(c, 1);
    covered += c;
  }
  // Two areas of 100 share 25 pixels, so 175 remain. The sum equals the area only because no count
  // is above 1.
  EXPECT_EQ(covered, 175);
}

TEST(RectList, MergeKeepsCoverageWithoutOverlaps) {
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    const std::vector<RECT> list = random_list(rng, 1 + int(rng() % 24));
    const std::vector<RECT> merged = merge_rect_list(list);
    const std::vector<int> before = coverage(list), after = coverage(merged);
    for (int i = 0; i < kField * kField; ++i) {
      ASSERT_LE(after[i], 1) << "round " << round << ": pixel " << i % kField << "," << i / kField << " twice";
      // The input may overlap itself, so its counts can exceed 1; only covered or not covered is
      // compared.
      ASSERT_EQ(after[i] > 0, before[i] > 0) << "round " << round << ": pixel " << i % kField << "," << i / kField;
    }
  }
}

TEST(RectList, SubtractRemovesExactlyTheCut) {
  std::mt19937 rng(9);
  for (int round = 0; round < 300; ++round) {
    // Merging first makes the counts 0 or 1, so the exact comparison below also catches pieces
    // that overlap after the cut.
    std::vector<RECT> list = merge_rect_list(random_list(rng, 1 + int(rng() % 12)));
    const RECT cut = random_list(rng, 1).front();
    const std::vector<int> before = coverage(list);
    subtract_rect_from_list(list, cut);
    const std::vector<int> after = coverage(list);
    for (int y = 0; y < kField; ++y) {
      for (int x = 0; x < kField; ++x) {
        const bool inCut = x >= cut.left && x < cut.right && y >= cut.top && y < cut.bottom;
        ASSERT_EQ(after[y * kField + x], inCut ? 0 : before[y * kField + x]) << "round " << round;
      }
    }
  }
}

TEST(RectList, AlphaProbes) {
  std::vector<std::uint8_t> image(4 * 4 * 4, 0);
  image[(1 * 4 + 2) * 4 + 3] = 200;  // pixel (2, 1), alpha in the fourth byte
  RECT bounds{};
  // The threshold is int(127.5) = 127, which 200 exceeds. The bounds exclude right and bottom, so
  // one pixel at (2, 1) gives {2, 1, 3, 2}.
  EXPECT_TRUE(opaque_bounds(image.data(), 4, 4, int(0.5f * 255), bounds));
  EXPECT_EQ(bounds, (RECT{2, 1, 3, 2}));
  std::vector<std::uint8_t> clear(4 * 4 * 4, 0);
  EXPECT_FALSE(opaque_bounds(clear.data(), 4, 4, 127, bounds));
  // bounds still held the earlier result, so a failed search has to reset it to zeros.
  EXPECT_EQ(bounds, (RECT{0, 0, 0, 0}));

  std::vector<std::uint8_t> packed(3 * 2 * 4, 0);
  packed[(1 * 3 + 2) * 4] = 77;  // alpha first in the raster's own layout
  EXPECT_EQ(alpha_at(packed.data(), 3, 2, 2, 1), 77);
  // x = 3 equals the width, and its offset would be 24, one past the 24-byte buffer. Outside
  // coordinates must give 0 without a read.
  EXPECT_EQ(alpha_at(packed.data(), 3, 2, 3, 1), 0);
  EXPECT_EQ(alpha_at(packed.data(), 3, 2, -1, 0), 0);
}

}  // namespace
}  // namespace zxr
