// Axis walks carried to a destination pixel: a walk started where `walk_to` says the whole walk
// stands must give the whole walk's remaining taps, so that a picture drawn in pieces samples
// exactly the source pixels and weights it samples when drawn whole.
#include <gtest/gtest.h>

#include <random>

#include "zxr/kernels/scale_walk.h"

namespace zxr {
namespace {

TEST(ScaleWalk, AWalkCarriedToAnyPixelContinuesTheWholeWalk) {
  using Taps = zxr::Taps (*)(std::uint32_t, std::uint32_t, int, int);
  const struct {
    Walk walk;
    Taps taps;
    double lowScale, highScale;
  } cases[] = {
      {Walk::magnify, magnify_walk, 1.0, 7.0},
      {Walk::shrink_nearest, shrink_nearest_walk, 0.05, 1.0},
      {Walk::shrink_additive, shrink_additive_walk, 0.05, 1.0},
      {Walk::shrink_smooth, shrink_smooth_walk, 0.05, 1.0},
  };
  constexpr int kCount = 48;
  constexpr int kExtent = 4000;  // more than any of these walks reaches
  std::mt19937 rng(77);
  for (const auto& c : cases) {
    for (int trial = 0; trial < 40; ++trial) {
      const double scale = std::uniform_real_distribution<double>(c.lowScale, c.highScale)(rng);
      const double raw = (c.walk == Walk::magnify ? 1.0 / scale : scale) * 4294967296.0;
      const auto step = static_cast<std::uint32_t>(std::min(raw, 4294967295.0));
      const std::uint32_t fraction = trial % 4 == 0 ? 0u : static_cast<std::uint32_t>(rng());
      SCOPED_TRACE(::testing::Message() << "walk " << int(c.walk) << " step " << step << " fraction " << fraction);
      const zxr::Taps whole = c.taps(fraction, step, kCount, kExtent);
      for (int split = 0; split < kCount; ++split) {
        const WalkPoint point = walk_to(c.walk, fraction, step, split);
        const zxr::Taps rest = c.taps(point.accumulator, step, kCount - split, kExtent - int(point.index));
        for (int i = 0; i < kCount - split; ++i) {
          const Tap& expected = whole[static_cast<std::size_t>(split + i)];
          const Tap& got = rest[static_cast<std::size_t>(i)];
          ASSERT_EQ(got.index + point.index, expected.index) << "split " << split << " pixel " << i;
          ASSERT_EQ(got.weight, expected.weight) << "split " << split << " pixel " << i;
        }
      }
    }
  }
}

TEST(ScaleWalk, FixedWalksMoveByWholePixels) {
  EXPECT_EQ(walk_to(Walk::identity, 123, 456, 9).index, 9);
  EXPECT_EQ(walk_to(Walk::halve, 0, 0, 9).index, 18);
  EXPECT_EQ(walk_to(Walk::magnify, 0, 0x80000000u, 3).index, 1);
  EXPECT_EQ(walk_to(Walk::magnify, 0, 0x80000000u, 3).accumulator, 0x80000000u);
}

}  // namespace
}  // namespace zxr
