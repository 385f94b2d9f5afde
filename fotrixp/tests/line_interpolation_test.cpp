// Lines of a missing pass rebuilt from their neighbours.
#include <gtest/gtest.h>

#include <cstring>

#include "acquire/line_interpolation.h"

namespace fotrixp::test {
namespace {

TEST(LineInterpolationTest, TheKernelIsExactOnStraightLinesAndLimited) {
  EXPECT_EQ(HalfwayLagrange(10, 20, 30, 40), 25);
  EXPECT_EQ(HalfwayLagrange(100, 100, 100, 100), 100);
  EXPECT_EQ(HalfwayLagrange(255, 0, 0, 255), 0);      // -32 limited to 0
  EXPECT_EQ(HalfwayLagrange(0, 255, 255, 0), 255);    // 286 limited to 255
}

TEST(LineInterpolationTest, EveryOtherLineIsRebuiltFromItsNeighbours) {
  auto store = FotrixRawFrame::Create(2);
  ASSERT_TRUE(store);
  const int n = store->line_count();
  // Luma rises by 2 a line on the kept lines; chroma alternates sign with a rising size.
  for (int y = 0; y < n; ++y) {
    std::memset(store->plane_a(y), y % 2 ? 0 : (y / 2) % 128 * 2, kFotrixLineLength);
    std::memset(store->plane_b(y), BYTE(std::int8_t(y % 2 ? 99 : (y % 4 ? -(y % 64) : y % 64))),
                kFotrixLineLength);
  }
  int progress = 0;
  InterpolateEveryOtherLine(*store, 1, [&] { ++progress; });
  // Within a straight stretch, the missing line lies halfway.
  EXPECT_EQ(store->plane_a(41)[0], (store->plane_a(40)[0] + store->plane_a(42)[0]) / 2);
  EXPECT_EQ(store->plane_a(41)[913], store->plane_a(41)[0]);
  // Chroma: the mean of the lines above and below, towards zero.
  for (int y : {3, 41, 131}) {
    const int expected = (std::int8_t(store->plane_b(y - 1)[5]) + std::int8_t(store->plane_b(y + 1)[5])) / 2;
    EXPECT_EQ(std::int8_t(store->plane_b(y)[5]), expected) << y;
  }
  // The first line takes its nearest neighbour twice: 0, 0, 4 and 8 give 1.5, the kernel's 1.
  EXPECT_EQ(store->plane_a(1)[0], HalfwayLagrange(0, 0, 2, 4));
  // Lines 1 .. n - 3 are rebuilt (the last line has no line below it); all but the first and
  // the last of them report progress.
  EXPECT_EQ(progress, (n / 2 - 1) - 2);
  EXPECT_EQ(store->plane_a(n - 3)[0], HalfwayLagrange(store->plane_a(n - 6)[0], store->plane_a(n - 4)[0],
                                                      store->plane_a(n - 2)[0], store->plane_a(n - 2)[0]));
  EXPECT_EQ(store->plane_a(n - 1)[0], 0);
  // The kept lines are as they were.
  EXPECT_EQ(store->plane_a(40)[0], 40);
}

}  // namespace
}  // namespace fotrixp::test
