// Scaled blits against per-pixel references: each destination pixel's source pixels and
// weights come from closed-form walks, its channels from the blend formulas. Sources are
// exactly as large as the walk needs (sometimes one pixel less, so that the edge is repeated)
// and sit in guarded buffers.
#include <gtest/gtest.h>

#include <functional>

#include "picture.h"
#include "zxr/kernels/scale.h"
#include "scale_reference.h"

namespace zxr {
namespace {

using namespace test;

// Checks the stepped scaling kernels by rebuilding each destination pixel from its definition. A
// Case names the walk for each axis, the blend form for rows and for pixels, and the way the
// result is written; check draws random steps, sizes the source from the walks, and runs reference
// and kernel on the same pictures. Inside the reference, pixels are widened, blended between two
// rows, blended between two columns and then written, in that order. The fixture lends one blend
// table to the kernels that need it, and the last tests use small fixed pictures.
enum class F { none, wt, diff, bt };
// How a finished pixel reaches the destination. Only over32 changes what write does; the other
// choices follow from the pixel types and are there to describe the case.
enum class W { store, over24, over32, to32 };

using Walk = std::function<std::vector<RefTap>(std::uint32_t, std::uint32_t, int, int)>;

// Blends every byte alike, alpha included. With F::none the neighbour and the weight are ignored,
// which is how nearest kernels share the reference with the smooth ones.
template <class Px>
Px combine(F form, const Px& c, const Px& n, unsigned w) {
  if (form == F::none) return c;
  Px out;
  const auto* a = reinterpret_cast<const std::uint8_t*>(&c);
  const auto* b = reinterpret_cast<const std::uint8_t*>(&n);
  auto* o = reinterpret_cast<std::uint8_t*>(&out);
  for (std::size_t i = 0; i < sizeof(Px); ++i) {
    o[i] = std::uint8_t(form == F::wt     ? form_weight_tables(a[i], b[i], w)
                        : form == F::diff ? form_difference(a[i], b[i], w)
                                          : form_blend_table(a[i], b[i], w));
  }
  return out;
}

inline Px24 widen(Px24 p) { return p; }
inline Px32 widen(Px32 p) { return p; }
// 565 pixels are expanded before blending, so the weights act on 8-bit channels rather than on
// packed fields.
inline Px24 widen(Px16 p) { return expand565(p.value()); }

template <class D, class P>
D write(W how, const P& p, const D& d) {
  if constexpr (std::is_same_v<P, Px32> && std::is_same_v<D, Px24>) {
    (void)how;
    return over24(p, d);
  } else if constexpr (std::is_same_v<P, Px32> && std::is_same_v<D, Px32>) {
    return how == W::over32 ? over32(p, d) : p;
  } else if constexpr (std::is_same_v<P, Px24> && std::is_same_v<D, Px32>) {
    // Alpha is the first byte; a source without alpha becomes opaque.
    return Px32{255, p.b, p.g, p.r};
  } else {
    (void)how;
    (void)d;
    return p;
  }
}

struct Case {
  const char* name;
  Walk x, y;
  F rows, pixels;
  W writer;
  bool enlarge;
  std::uint32_t minStep = 0;  // kernels that treat a step of 0 as the largest one are given 1 or more
};

// For an axis that keeps its size: the steps are still drawn at random, and must have no effect on
// it.
Walk identity = [](std::uint32_t, std::uint32_t, int n, int) { return ref_identity(n); };

template <class S, class D, class Kernel>
void check(const Case& c, Kernel&& kernel) {
  // Seeding from the name gives each case its own pictures and steps, so renaming a case changes
  // its data.
  std::mt19937 rng(std::hash<std::string>{}(c.name));
  for (int width : test_widths(rng)) {
    for (int round = 0; round < 3; ++round) {
      const int height = 1 + int(rng() % 5);
      Steps s;
      const double scaleX = c.enlarge ? 1.0 + rng() % 700 / 100.0 : 0.05 + rng() % 95 / 100.0;
      const double scaleY = c.enlarge ? 1.0 + rng() % 700 / 100.0 : 0.05 + rng() % 95 / 100.0;
      // A step is a fraction of 2^32: the scale itself when shrinking, its inverse when enlarging.
      // Doubling gives 0.5 * 4294967295, cut to 2147483647. The factor is one less than 2^32 so
      // that a scale of 1.0 still fits in 32 bits.
      s.stepX = std::max(c.minStep, std::uint32_t((c.enlarge ? 1.0 / scaleX : scaleX) * 4294967295.0));
      s.stepY = std::max(c.minStep, std::uint32_t((c.enlarge ? 1.0 / scaleY : scaleY) * 4294967295.0));
      s.fractionX = round == 0 ? 0 : std::uint32_t(rng());
      s.fractionY = round == 0 ? 0 : std::uint32_t(rng());
      // Walk far enough to learn how much source the destination needs.
      const std::vector<RefTap> wantX = c.x(s.fractionX, s.stepX, width, 1 << 30);
      const std::vector<RefTap> wantY = c.y(s.fractionY, s.stepY, height, 1 << 30);
      int srcW = 1, srcH = 1;
      // A tap at index 5 may also read 6, so the source needs 7 columns; that is index + 2. With a
      // width of 0 there are no taps and the size stays 1.
      for (auto t : wantX) srcW = std::max(srcW, t.index + 2);
      for (auto t : wantY) srcH = std::max(srcH, t.index + 2);
      if (round == 2) srcW = std::max(1, srcW - 1), srcH = std::max(1, srcH - 1);  // repeat the edges
      SCOPED_TRACE(::testing::Message() << c.name << " " << width << "x" << height << " from " << srcW << "x" << srcH
                                        << " steps " << s.stepX << "," << s.stepY << " fractions " << s.fractionX
                                        << "," << s.fractionY);
      Picture<S> src(srcW, srcH, round);
      Picture<D> dst(width, height, 2 * round);
      // Premultiplied colours never exceed their alpha, the range in which source plus faded
      // destination stays within a byte.
      if constexpr (std::is_same_v<S, Px32>) src.premultiplied(rng);
      else src.randomize(rng);
      if constexpr (std::is_same_v<D, Px32>) dst.premultiplied(rng);
      else dst.randomize(rng);
      // The walks are run again with the real source size as their limit, which matters in the
      // round whose source was cut short.
      const std::vector<RefTap> xt = c.x(s.fractionX, s.stepX, width, srcW);
      const std::vector<RefTap> yt = c.y(s.fractionY, s.stepY, height, srcH);
      // Compositing reads the old destination pixel, so the reference starts from a copy taken
      // before the kernel runs.
      std::vector<D> expected = dst.pixels();
      for (int i = 0; i < height; ++i) {
        const int r = yt[std::size_t(i)].index, r1 = std::min(r + 1, srcH - 1);
        for (int j = 0; j < width; ++j) {
          // Rows are blended first and columns second; both steps round, so swapping them could
          // change the result.
          auto sample = [&](int k) {
            return combine(c.rows, widen(src.at(k, r)), widen(src.at(k, c.rows == F::none ? r : r1)),
                           yt[std::size_t(i)].weight);
          };
          const RefTap t = xt[std::size_t(j)];
          const auto p = combine(c.pixels, sample(t.index), sample(std::min(t.index + 1, srcW - 1)), t.weight);
          D& out = expected[std::size_t(i) * std::size_t(width) + std::size_t(j)];
          out = write(c.writer, p, out);
        }
      }
      kernel(src.cplane(), dst.plane(), s);
      EXPECT_TRUE(same_pixels(dst.pixels(), expected, std::max(width, 1)));
    }
  }
}

class Scale : public ::testing::Test {
 protected:
  // The table is built once for the whole suite; release hands ownership to the raw pointer, which
  // TearDownTestSuite deletes after the last test.
  static void SetUpTestSuite() { table_ = BlendTable::create().release(); }
  static void TearDownTestSuite() { delete table_; }
  static inline BlendTable* table_ = nullptr;
  static const BlendTable& t() { return *table_; }
};

TEST_F(Scale, NearestKernels) {
  check<Px24, Px24>({"MagnifyBlit24", ref_magnify, ref_magnify, F::none, F::none, W::store, true}, magnify_blit_24);
  check<Px24, Px24>({"ShrinkBlit24", ref_shrink_nearest, ref_shrink_nearest, F::none, F::none, W::store, false},
                    shrink_blit_24);
  check<Px24, Px24>({"ShrinkWidthNearest24", ref_shrink_nearest, identity, F::none, F::none, W::store, false},
                    shrink_width_nearest_24);
  check<Px24, Px24>({"ShrinkHeightNearest24", identity, ref_shrink_rows_nearest, F::none, F::none, W::store, false},
                    shrink_height_nearest_24);
  // Kernels that take the table get it through a lambda, since check calls with source,
  // destination and steps only.
  check<Px32, Px24>({"AlphaMagnifyBlit32", ref_magnify, ref_magnify, F::none, F::none, W::over24, true},
                    [](auto s, auto d, Steps st) { alpha_magnify_blit_32(t(), s, d, st); });
  check<Px32, Px24>({"AlphaShrinkBlit32", ref_shrink_additive, ref_shrink_additive, F::none, F::none, W::over24, false},
                    [](auto s, auto d, Steps st) { alpha_shrink_blit_32(t(), s, d, st); });
}

TEST_F(Scale, SmoothTwentyFourBitKernels) {
  check<Px24, Px24>({"Magnify24", ref_magnify, ref_magnify, F::wt, F::wt, W::store, true}, magnify_24);
  check<Px24, Px24>({"ShrinkSmooth24", ref_shrink_smooth, ref_shrink_smooth, F::wt, F::diff, W::store, false},
                    shrink_smooth_24);
  check<Px24, Px24>({"ShrinkWidth24", ref_shrink_smooth, identity, F::none, F::diff, W::store, false},
                    shrink_width_24);
  check<Px24, Px24>({"ShrinkHeight24", identity, ref_shrink_smooth, F::wt, F::none, W::store, false},
                    shrink_height_24);
  check<Px24, Px32>({"ShrinkSmooth24To32", ref_shrink_smooth, ref_shrink_smooth, F::bt, F::bt, W::to32, false},
                    [](auto s, auto d, Steps st) { shrink_smooth_24_to_32(t(), s, d, st); });
  check<Px16, Px24>({"ShrinkSmoothRgb565ToRgb24", ref_shrink_smooth, ref_shrink_smooth, F::bt, F::bt, W::store, false, 1},
                    [](auto s, auto d, Steps st) { shrink_smooth_565_to_24(t(), s, d, st); });
}

TEST_F(Scale, SmoothThirtyTwoBitKernels) {
  check<Px32, Px24>({"AlphaMagnifySmooth32", ref_magnify, ref_magnify, F::wt, F::wt, W::over24, true},
                    [](auto s, auto d, Steps st) { alpha_magnify_smooth_32(t(), s, d, st); });
  check<Px32, Px24>({"AlphaShrinkSmooth32", ref_shrink_smooth, ref_shrink_smooth, F::bt, F::bt, W::over24, false},
                    [](auto s, auto d, Steps st) { alpha_shrink_smooth_32(t(), s, d, st); });
  check<Px32, Px32>({"ShrinkSmoothCopy32", ref_shrink_smooth, ref_shrink_smooth, F::bt, F::bt, W::store, false},
                    [](auto s, auto d, Steps st) { shrink_smooth_copy_32(t(), s, d, st); });
  check<Px32, Px32>({"ShrinkSmooth32", ref_shrink_smooth, ref_shrink_smooth, F::bt, F::bt, W::over32, false, 1},
                    [](auto s, auto d, Steps st) { shrink_smooth_32(t(), s, d, st); });
  check<Px32, Px32>({"Magnify32", ref_magnify, ref_magnify, F::bt, F::bt, W::over32, true},
                    [](auto s, auto d, Steps st) { magnify_32(t(), s, d, st); });
}

// The worked examples, one row each.
std::vector<int> taken_indices(void (*kernel)(ConstPlane<Px24>, Plane<Px24>, Steps), Steps s, int n) {
  std::vector<Px24> src(64);
  // Blue holds the column number, so each output pixel tells which source pixel it was copied
  // from.
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = {std::uint8_t(i), 0, 0};
  std::vector<Px24> dst(std::size_t(n) * 2);
  kernel(cplane<Px24>(src.data(), 64 * 3, 64, 1), plane<Px24>(dst.data(), n * 3, n, 1), s);
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(dst[std::size_t(i)].b);
  return out;
}

TEST_F(Scale, WorkedExamples) {
  EXPECT_EQ(taken_indices(magnify_blit_24, {0, 0, 1u << 31, 1u << 31}, 6), (std::vector<int>{0, 0, 1, 1, 2, 2}));
  // Same half step, shrinking: pixel 0 is taken first, then every second one from 1. The additive
  // walk below starts at 1 instead.
  EXPECT_EQ(taken_indices(shrink_blit_24, {0, 0, 1u << 31, 1u << 31}, 4), (std::vector<int>{0, 1, 3, 5}));

  std::vector<Px32> alphaSrc(32);
  for (std::size_t i = 0; i < alphaSrc.size(); ++i) alphaSrc[i] = {255, std::uint8_t(i % 16), 0, 0};
  std::vector<Px24> alphaDst(3);
  alpha_shrink_blit_32(t(), cplane<Px32>(alphaSrc.data(), 64, 16, 2), plane<Px24>(alphaDst.data(), 9, 3, 1),
                       {0, 0, 1u << 31, 1u << 31});
  EXPECT_EQ(alphaDst[0].b, 1);
  EXPECT_EQ(alphaDst[1].b, 3);
  EXPECT_EQ(alphaDst[2].b, 5);

  // Rows (0, 255) over the same row: 0, 127 and 253.
  const std::vector<Px24> rows{{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}};
  std::vector<Px24> out(3);
  magnify_24(cplane<Px24>(rows.data(), 6, 2, 2), plane<Px24>(out.data(), 9, 3, 1), {0, 0, 1u << 31, 1u << 31});
  EXPECT_EQ(out[0].g, 0);
  EXPECT_EQ(out[1].g, 127);
  // Pixel 2 stands on the last column and is blended with itself, yet 255 comes out as 253: the
  // weight-table form loses a little even between equal values.
  EXPECT_EQ(out[2].g, 253);
}

TEST_F(Scale, TransparentPicturesLeaveTheDestination) {
  std::vector<Px32> clear(8 * 8, Px32{0, 0, 0, 0});
  const Steps half{0, 0, 1u << 31, 1u << 31};
  std::vector<Px24> d24(4 * 4, Px24{9, 8, 7});
  alpha_shrink_smooth_32(t(), cplane<Px32>(clear.data(), 32, 8, 8), plane<Px24>(d24.data(), 12, 4, 4), half);
  for (const Px24& p : d24) EXPECT_EQ(p, (Px24{9, 8, 7}));
  std::vector<Px32> d32(4 * 4, Px32{200, 9, 8, 7});
  shrink_smooth_32(t(), cplane<Px32>(clear.data(), 32, 8, 8), plane<Px32>(d32.data(), 16, 4, 4), half);
  for (const Px32& p : d32) EXPECT_EQ(p, (Px32{200, 9, 8, 7}));
  // A plain copy writes the transparent pixels themselves, so the same destination now becomes
  // zero.
  shrink_smooth_copy_32(t(), cplane<Px32>(clear.data(), 32, 8, 8), plane<Px32>(d32.data(), 16, 4, 4), half);
  for (const Px32& p : d32) EXPECT_EQ(p, (Px32{0, 0, 0, 0}));
}

}  // namespace
}  // namespace zxr
