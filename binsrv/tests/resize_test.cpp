// ResizeImage24 and ResizeImage32: which stages run (checked against the surface's own kernels
// run by hand), the sizes that give no buffer, the calls whose stages would not fit the result,
// axes that go different ways, and memory running out. Sources sit in guarded buffers, results
// are checked under AddressSanitizer, so a stage that reads or writes past its picture faults.
#include <gtest/gtest.h>

#include <cstring>
#include <array>
#include <memory>

#include "zxr/kernels/shared_tables.h"

#include "surface_support.h"

namespace binsrv {
namespace {

using namespace test;

constexpr double kOne = 4294967296.0;

struct Result {
  BYTE* bits = nullptr;
  ~Result() { ::operator delete(bits); }
};

// A smooth picture with grain: gradients in each channel.
template <class Px>
void smooth_picture(Picture<Px>& p, std::mt19937& rng) {
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) {
      std::uint8_t* b = bytes(p.at(x, y));
      for (std::size_t c = 0; c < sizeof(Px); ++c) b[c] = std::uint8_t((x * (c + 1) + y * (3 - c % 3) + rng() % 9) & 255);
      if constexpr (sizeof(Px) == 4) {
        b[0] = std::uint8_t(rng() % 3 == 0 ? 255 : rng() % 256);
        for (int c = 1; c < 4; ++c) b[c] = std::min(b[c], b[0]);
      }
    }
}

template <class Px>
std::vector<Px> packed_pixels(const BYTE* bits, int w, int h) {
  std::vector<Px> out(std::size_t(w) * std::size_t(h));
  if (!out.empty()) std::memcpy(out.data(), bits, out.size() * sizeof(Px));
  return out;
}

std::uint32_t step_of(double scale) { return std::uint32_t(std::uint64_t(scale * kOne)); }

TEST(Resize, ReductionsRunTheFractionalStageThenTheBoxStage) {
  std::mt19937 rng(2);
  const struct {
    int a, b, c, d;
    int n;         // box factor
    int w, h;      // the fractional stage's size, 0 when it does not run
  } cases[] = {
      {200, 150, 100, 75, 2, 0, 0},     // whole ratio 2: the box stage alone, straight into the result
      {300, 200, 128, 85, 2, 256, 170}, // fractional stage to 256 x 170, then the box stage
      {130, 100, 128, 85, 1, 128, 85},  // ratio under 2: the fractional stage into the result
      {640, 480, 64, 48, 10, 0, 0},
      {640, 480, 100, 75, 6, 600, 450},
      {200, 100, 100, 20, 2, 200, 40},  // whole ratios 2 and 5: the box stage alone would not fit
      {300, 200, 150, 60, 2, 300, 120}, // x exact, y fractional: height only
      {301, 200, 100, 100, 2, 200, 200},// y exact, x fractional: width only
  };
  for (KernelTable table : kTables)
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << table_name(table) << " " << c.a << "x" << c.b << " to " << c.c << "x" << c.d);
      Surface surface(table);
      Picture<Px24> src(c.a, c.b, 1);
      smooth_picture(src, rng);

      // By hand, on the plain paths: the fractional stage with the kernel the scales pick, then
      // ReduceByN24. The resize gives the same on either path.
      const norv::ScopedVectorPaths reference(false);
      std::vector<Px24> stage(std::size_t(std::max(c.w, 1) * std::max(c.h, 1)));
      const BYTE* current = src.bits();
      LONG currentStride = src.stride();
      int cw = c.a, ch = c.b;
      if (c.w != 0) {
        Picture<Px24> fractional(c.w, c.h);
        const double sx = double(c.w) / c.a, sy = double(c.h) / c.b;
        const BlitBlock b{fractional.bits(), fractional.stride(), c.w, c.h, src.bits(), src.stride(), 0, 0,
                          step_of(sx), step_of(sy)};
        if (sy == 1.0) surface->ShrinkWidthLinear24(&b);
        else if (sx == 1.0) surface->ShrinkHeightLinear24(&b);
        else surface->ShrinkLinear24(&b);
        stage = fractional.pixels();
        current = reinterpret_cast<const BYTE*>(stage.data());
        currentStride = c.w * 3;
        cw = c.w;
        ch = c.h;
      }
      std::vector<Px24> expected(std::size_t(c.c) * c.d);
      if (c.n > 1) {
        const BlitBlock b{&expected[0].b, c.c * 3, c.c, c.d, current, currentStride, 0, 0, std::uint32_t(c.n),
                          std::uint32_t(c.n)};
        surface->ReduceByN24(&b);
      } else {
        ASSERT_EQ(cw, c.c);
        for (int y = 0; y < ch; ++y) std::memcpy(&expected[std::size_t(y * c.c)], current + y * currentStride, std::size_t(c.c) * 3);
      }

      for (bool vector : norv::kBothPaths) {
        SCOPED_TRACE(norv::paths_name(vector));
        const norv::ScopedVectorPaths paths(vector);
        Result r;
        ASSERT_EQ(surface->ResizeImage24(src.bits(), &r.bits, src.stride(), c.a, c.b, c.c, c.d, 0), S_OK);
        ASSERT_NE(r.bits, nullptr);
        EXPECT_TRUE(same_pixels(packed_pixels<Px24>(r.bits, c.c, c.d), expected, c.c));
      }
    }
}

TEST(Resize, TheTwoTablesGiveDifferentThumbnails) {
  std::mt19937 rng(9);
  Picture<Px24> src(300, 200);
  smooth_picture(src, rng);
  Result plain, mmx;
  Surface(KernelTable::plain)->ResizeImage24(src.bits(), &plain.bits, src.stride(), 300, 200, 128, 85, 0);
  Surface(KernelTable::mmx)->ResizeImage24(src.bits(), &mmx.bits, src.stride(), 300, 200, 128, 85, 0);
  ASSERT_TRUE(plain.bits && mmx.bits);
  EXPECT_NE(std::memcmp(plain.bits, mmx.bits, 128 * 85 * 3), 0);
}

TEST(Resize, EnlargementIsTheBilinearScalerWithTheCornersOnTheCorners) {
  // 2 x 2 to 3 x 3: steps of 2^31; the last row and column take weight 0 for what lies after
  // them, which the guarded source does not hold.
  Surface surface(KernelTable::plain);
  Picture<Px24> src(2, 2);
  src.at(0, 0) = {0, 0, 0};
  src.at(1, 0) = {200, 100, 50};
  src.at(0, 1) = {40, 80, 120};
  src.at(1, 1) = {250, 10, 90};
  Result r;
  ASSERT_EQ(surface->ResizeImage24(src.bits(), &r.bits, src.stride(), 2, 2, 3, 3, 0), S_OK);
  const std::vector<Px24> out = packed_pixels<Px24>(r.bits, 3, 3);
  EXPECT_EQ(out[0], src.at(0, 0));
  EXPECT_EQ(out[2], src.at(1, 0));
  EXPECT_EQ(out[6], src.at(0, 1));
  EXPECT_EQ(out[8], src.at(1, 1));
  // Between them, the blends: the middle of the top row halfway from 0 to 200 (difference form).
  EXPECT_EQ(out[1].b, 0 + (200 * 128) / 256);
  // Every table and a larger picture: the same as MagnifyLinear24 with the same steps.
  std::mt19937 rng(6);
  for (KernelTable table : kTables) {
    Surface s(table);
    Picture<Px24> p(37, 21, 3);
    smooth_picture(p, rng);
    std::vector<Px24> expected(std::size_t(80) * 50);
    const BlitBlock b{&expected[0].b, 80 * 3, 80, 50, p.bits(), p.stride(), 0, 0,
                      std::uint32_t(std::uint64_t(kOne / (79.0 / 36.0))), std::uint32_t(std::uint64_t(kOne / (49.0 / 20.0)))};
    s->MagnifyLinear24(&b);
    Result big;
    ASSERT_EQ(s->ResizeImage24(p.bits(), &big.bits, p.stride(), 37, 21, 80, 50, 0), S_OK);
    EXPECT_TRUE(same_pixels(packed_pixels<Px24>(big.bits, 80, 50), expected, 80)) << table_name(table);
  }
}

TEST(Resize, EqualSizesGiveNoBuffer) {
  Surface surface(KernelTable::plain);
  std::vector<BYTE> pixels(64 * 64 * 4);
  const struct {
    bool alpha;
    int a, b, c, d;
  } cases[] = {{false, 64, 48, 64, 48}, {true, 64, 48, 64, 48}, {true, 100, 50, 100, 30}, {true, 50, 30, 60, 30}};
  for (const auto& c : cases) {
    BYTE* out = reinterpret_cast<BYTE*>(1);
    const HRESULT hr = c.alpha ? surface->ResizeImage32(pixels.data(), &out, c.a * 4, c.a, c.b, c.c, c.d, 0)
                               : surface->ResizeImage24(pixels.data(), &out, c.a * 3, c.a, c.b, c.c, c.d, 0);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(out, nullptr) << c.a << "x" << c.b << " to " << c.c << "x" << c.d;
  }
}

TEST(Resize, ThirtyTwoBitReductionsBoxThenCompositeOverZeros) {
  std::mt19937 rng(12);
  const struct {
    int a, b, c, d, n;
  } cases[] = {{64, 64, 32, 32, 2}, {300, 200, 128, 85, 2}, {90, 70, 40, 20, 2}, {50, 40, 45, 30, 1},
               {200, 100, 100, 20, 2}, {33, 40, 32, 20, 1}};
  for (KernelTable table : kTables)
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << table_name(table) << " " << c.a << "x" << c.b << " to " << c.c << "x" << c.d);
      Surface surface(table);
      Picture<Px32> src(c.a, c.b, 4);
      smooth_picture(src, rng);
      // By hand: the box stage, then ShrinkComposite32 over zeros with c / (W - 1) scales, each
      // axis whose scale reaches 1 kept as it is.
      const int w = c.a / c.n, h = c.b / c.n;
      std::vector<Px32> boxed(std::size_t(w) * h);
      const BYTE* current = src.bits();
      LONG stride = src.stride();
      if (c.n > 1) {
        const BlitBlock b{&boxed[0].a, w * 4, w, h, src.bits(), src.stride(), 0, 0, std::uint32_t(c.n), std::uint32_t(c.n)};
        surface->ReduceByN32(&b);
        current = &boxed[0].a;
        stride = w * 4;
      }
      std::vector<Px32> expected(std::size_t(c.c) * c.d);
      if (w == c.c && h == c.d) {
        expected = boxed;
      } else {
        const double sx = double(c.c) / (w - 1), sy = double(c.d) / (h - 1);
        ASSERT_TRUE(sx < 1.0 || sy < 1.0);
        if (sx >= 1.0 || sy >= 1.0) {
          // One axis keeps its first pixels (rows), the other is scaled by the same kernel.
          const zxr::Steps steps{0, 0, sx < 1.0 ? step_of(sx) : 0, sy < 1.0 ? step_of(sy) : 0};
          const zxr::BlendTable* blend = zxr::acquire_blend_table();
          shrink_composite_32(*blend, zxr::cplane<Px32>(current, stride, w, h),
                              zxr::plane<Px32>(&expected[0].a, c.c * 4, c.c, c.d), steps,
                              sx < 1.0 ? Axes::width : Axes::height);
          zxr::release_blend_table();
        } else {
          const BlitBlock b{&expected[0].a, c.c * 4, c.c, c.d, current, stride, 0, 0, step_of(sx), step_of(sy)};
          surface->ShrinkComposite32(&b);
        }
      }
      Result r;
      ASSERT_EQ(surface->ResizeImage32(src.bits(), &r.bits, src.stride(), c.a, c.b, c.c, c.d, 0), S_OK);
      ASSERT_NE(r.bits, nullptr);
      EXPECT_TRUE(same_pixels(packed_pixels<Px32>(r.bits, c.c, c.d), expected, c.c));
    }
}

TEST(Resize, ShrinkCompositeOverZerosCopiesOpaqueGroupsAndLeavesTransparentOnes) {
  Surface surface(KernelTable::plain);
  std::vector<Px32> opaque(16 * 2, Px32{255, 10, 20, 30}), clear(16 * 2, Px32{0, 0, 0, 0});
  for (const auto& [source, want] : {std::pair{&opaque, Px32{255, 10, 20, 30}}, std::pair{&clear, Px32{0, 0, 0, 0}}}) {
    std::vector<Px32> out(8, Px32{0, 0, 0, 0});
    const BlitBlock b{&out[0].a, 32, 8, 1, &(*source)[0].a, 64, 0, 0, step_of(8.0 / 15.0), step_of(0.9)};
    surface->ShrinkComposite32(&b);
    for (const Px32& p : out) EXPECT_EQ(p, want);
  }
}

TEST(Resize, AxesThatGoDifferentWaysAreScaledEachByItsOwnKernel) {
  std::mt19937 rng(13);
  const struct {
    int a, b, c, d;
  } cases[] = {{300, 100, 150, 200}, {100, 300, 200, 150}, {64, 48, 64, 96}, {64, 48, 100, 48},
               {64, 48, 64, 20},     {64, 48, 20, 48},     {1, 1, 5, 7},     {1, 9, 4, 3}};
  for (KernelTable table : kTables)
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << table_name(table) << " " << c.a << "x" << c.b << " to " << c.c << "x" << c.d);
      Surface surface(table);
      // A uniform picture stays uniform through the plain table's stages.
      Picture<Px24> grey(c.a, c.b);
      for (int y = 0; y < c.b; ++y)
        for (int x = 0; x < c.a; ++x) grey.at(x, y) = {90, 150, 210};
      Result r;
      ASSERT_EQ(surface->ResizeImage24(grey.bits(), &r.bits, grey.stride(), c.a, c.b, c.c, c.d, 0), S_OK);
      ASSERT_NE(r.bits, nullptr);
      if (table == KernelTable::plain) {
        for (const Px24& p : packed_pixels<Px24>(r.bits, c.c, c.d)) ASSERT_EQ(p, (Px24{90, 150, 210}));
      }
      Picture<Px32> alpha(c.a, c.b);
      smooth_picture(alpha, rng);
      Result r32;
      const HRESULT hr = surface->ResizeImage32(alpha.bits(), &r32.bits, alpha.stride(), c.a, c.b, c.c, c.d, 0);
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(r32.bits == nullptr, c.a == c.c || c.b == c.d);
    }
}

TEST(Resize, RunningOutOfMemoryReportsItAndWritesNothing) {
  Surface surface(KernelTable::plain);
  std::vector<BYTE> tiny(64);
  BYTE* const untouched = reinterpret_cast<BYTE*>(0x1234);
  const struct {
    const char* name;
    bool alpha;
    LONG a, b, c, d;
  } cases[] = {
      {"result", false, 2, 2, 1 << 20, 1 << 20},
      {"result 32", true, 2, 2, 1 << 20, 1 << 20},
      {"fractional stage", false, (1 << 21) + 2, (1 << 21) + 2, 3, 3},  // a 3 x 3 result, a vast stage
      {"box stage", true, 3000, 1 << 30, 1000, 1},                       // the box output would not fit
  };
  for (const auto& c : cases) {
    BYTE* out = untouched;
    const HRESULT hr = c.alpha ? surface->ResizeImage32(tiny.data(), &out, 4, c.a, c.b, c.c, c.d, 0)
                               : surface->ResizeImage24(tiny.data(), &out, 3, c.a, c.b, c.c, c.d, 0);
    EXPECT_EQ(hr, BINSRV_E_OUTOFMEMORY) << c.name;
    EXPECT_EQ(out, untouched) << c.name;
  }
}

TEST(Resize, SizesBelowOneAreRefused) {
  Surface surface(KernelTable::plain);
  std::vector<BYTE> pixels(64);
  for (const auto& [a, b, c, d] : {std::array{0, 4, 2, 2}, std::array{4, 4, 0, 2}, std::array{4, 4, 2, -3}}) {
    BYTE* out = nullptr;
    EXPECT_EQ(surface->ResizeImage24(pixels.data(), &out, 12, a, b, c, d, 0), E_INVALIDARG);
    EXPECT_EQ(surface->ResizeImage32(pixels.data(), &out, 16, a, b, c, d, 0), E_INVALIDARG);
  }
}

}  // namespace
}  // namespace binsrv
