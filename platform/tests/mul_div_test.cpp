// MulDiv: the 64-bit product, rounded half away from zero, -1 where no answer fits.
#include <gtest/gtest.h>

#include <climits>

#include "win/kernel.h"

namespace {

TEST(MulDiv, RoundsHalfAwayFromZero) {
  struct Case {
    int a, b, c, expected;
  };
  const Case cases[] = {
      {300, 4, 3, 400},          {10, 1, 4, 3},             {10, 3, 4, 8},  // 2.5 and 7.5 round up
      {-10, 1, 4, -3},           {10, -1, 4, -3},           {-10, -1, -4, -3},
      {7, 1, 3, 2},              {8, 1, 3, 3},              {0, 5, 7, 0},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},                 {INT_MIN, 1, 1, INT_MIN},
      {65536, 65536, 2, -1},     {1, 1, 0, -1},             {INT_MIN, -1, 1, -1},
      {1000000, 1000000, 1000000, 1000000},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

}  // namespace
