// Textured triangles: span setup against the area it should cover, clipping, the perspective
// midpoints, and the wrapping span renderers.
#include <gtest/gtest.h>

#include <vector>

#include "zxr/kernels/triangle.h"

namespace zxr {
namespace {

constexpr LONG kOne = 65536;

ZxrTriangle triangle_over(std::uint8_t* destination, LONG stride, ZxrCorner* c) {
  ZxrTriangle t{};
  t.destination = destination;
  t.destinationStride = stride;
  t.top = &c[0];
  t.middle = &c[1];
  t.bottom = &c[2];
  return t;
}

// The pixels (x, y) that a list of spans covers, marked in a width x height grid.
std::vector<int> covered(const std::vector<ZxrSpan>& spans, const std::uint8_t* base, LONG stride, int width, int height) {
  std::vector<int> grid(std::size_t(width * height), 0);
  for (const ZxrSpan& s : spans) {
    const int firstRow = int((s.destinationRow - base) / stride);
    std::int64_t left = s.leftX, right = s.rightX;
    for (int r = 0; r < s.rows; ++r, left += s.leftXStep, right += s.rightXStep) {
      for (std::int64_t x = left >> 16; x < (right >> 16); ++x) {
        const int y = firstRow + r;
        if (x >= 0 && x < width && y >= 0 && y < height) ++grid[std::size_t(y * width + x)];
      }
    }
  }
  return grid;
}

TEST(Triangle, SetupCoversTheTriangleOnce) {
  std::uint8_t screen[1];
  ZxrCorner c[3] = {{0, 0, 10 * kOne, 2 * kOne}, {0, 0, 30 * kOne, 12 * kOne}, {0, 0, 4 * kOne, 22 * kOne}};
  const ZxrTriangle t = triangle_over(screen, 40, c);
  std::vector<ZxrSpan> spans;
  setup_transform(t, spans);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].rows + spans[1].rows, 20);
  const std::vector<int> grid = covered(spans, screen, 40, 40, 30);
  // Pixels well inside are covered exactly once; pixels well outside not at all.
  auto inside = [&](double x, double y) {
    auto side = [](double ax, double ay, double bx, double by, double px, double py) {
      return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    const double d1 = side(10, 2, 30, 12, x, y), d2 = side(30, 12, 4, 22, x, y), d3 = side(4, 22, 10, 2, x, y);
    const double margin = 40;
    return (d1 > margin && d2 > margin && d3 > margin) ? 1 : (d1 < -margin || d2 < -margin || d3 < -margin) ? 0 : -1;
  };
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const int expected = inside(x + 0.5, y + 0.5);
      if (expected >= 0) {
        EXPECT_EQ(grid[std::size_t(y * 40 + x)], expected) << x << "," << y;
      }
      EXPECT_LE(grid[std::size_t(y * 40 + x)], 1);
    }
  }
}

TEST(Triangle, OneRowGivesNoSpanAndFlatTopOne) {
  std::uint8_t screen[1];
  ZxrCorner thin[3] = {{0, 0, 1 * kOne, 5 * kOne + 10}, {0, 0, 9 * kOne, 5 * kOne + 300}, {0, 0, 4 * kOne, 5 * kOne + 900}};
  std::vector<ZxrSpan> spans;
  setup_transform(triangle_over(screen, 40, thin), spans);
  EXPECT_TRUE(spans.empty());
  ZxrCorner flat[3] = {{0, 0, 20 * kOne, 3 * kOne}, {0, 0, 2 * kOne, 3 * kOne}, {0, 0, 10 * kOne, 13 * kOne}};
  setup_transform(triangle_over(screen, 40, flat), spans);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].rows, 10);
  EXPECT_LT(spans[0].leftX, spans[0].rightX);
}

TEST(Triangle, TextureStepsFollowTheCorners) {
  // u grows with x and v with y at one texel per pixel.
  std::uint8_t screen[1];
  ZxrCorner c[3] = {{0, 0, 0, 0}, {32 * kOne, 0, 32 * kOne, 0}, {0, 32 * kOne, 0, 32 * kOne}};
  std::vector<ZxrSpan> spans;
  setup_transform(triangle_over(screen, 40, c), spans);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].uStepPixel, kOne);
  EXPECT_EQ(spans[0].vStepPixel, 0);
  EXPECT_EQ(spans[0].vStepRow, kOne);
}

TEST(Triangle, ClippingKeepsSpansInsideTheRectangle) {
  std::uint8_t screen[1];
  ZxrCorner c[3] = {{0, 0, -20 * kOne, -5 * kOne}, {0, 0, 60 * kOne, 10 * kOne}, {0, 0, 15 * kOne, 50 * kOne}};
  const RECT clip{2, 3, 30, 25};
  std::vector<ZxrSpan> spans;
  clip_and_setup(triangle_over(screen, 64, c), clip, spans);
  ASSERT_FALSE(spans.empty());
  const std::vector<int> grid = covered(spans, screen, 64, 64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int n = grid[std::size_t(y * 64 + x)];
      EXPECT_LE(n, 1);
      if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) {
        EXPECT_EQ(n, 0) << x << "," << y;
      }
    }
  }
  // A triangle wholly inside is set up as it is.
  ZxrCorner small[3] = {{0, 0, 5 * kOne, 5 * kOne}, {0, 0, 20 * kOne, 9 * kOne}, {0, 0, 7 * kOne, 20 * kOne}};
  std::vector<ZxrSpan> direct, clipped;
  setup_transform(triangle_over(screen, 64, small), direct);
  clip_and_setup(triangle_over(screen, 64, small), clip, clipped);
  EXPECT_EQ(covered(direct, screen, 64, 64, 64), covered(clipped, screen, 64, 64, 64));
}

TEST(Triangle, PerspectiveMidpointsUseDepth) {
  // A triangle whose far corners are twice as deep: the subdivided texture coordinates at the
  // edge midpoints lean towards the nearer corner, (u1/w1 + u2/w2) / (1/w1 + 1/w2).
  std::vector<std::uint8_t> screen(64 * 64 * 4, 0);
  std::vector<std::uint8_t> texture(256 * 256 * 4, 0);
  ZxrTriangle work{};
  work.source = texture.data();
  work.sourceStride = 256 * 4;
  work.destination = screen.data();
  work.destinationStride = 64 * 4;
  const ZxrVertex a{0, 0, 1.0f, 0.0f, 0.0f}, b{40 * kOne, 0, 2.0f, 60.0f, 0.0f}, c{0, 40 * kOne, 1.0f, 0.0f, 40.0f};
  std::vector<ZxrSpan> spans;
  setup_perspective(work, a, b, c, RECT{0, 0, 64, 64}, spans);
  ASSERT_FALSE(spans.empty());
  // The corner triangle at a: its right corner is the midpoint of a-b at x = 20 with
  // u = (0 + 60 / 2) / (1 + 1 / 2) = 20, so the span starting at row 0 steps u by one texel
  // per pixel.
  const ZxrSpan& first = spans.front();
  EXPECT_EQ(first.destinationRow, screen.data());
  EXPECT_NEAR(double(first.uStepPixel) / kOne, 1.0, 0.01);
}

TEST(Triangle, RenderersWrapTheTexture) {
  std::vector<std::uint8_t> texture(256 * 256 * 4);
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) {
      std::uint8_t* t = &texture[std::size_t((v * 256 + u) * 4)];
      t[0] = 255, t[1] = std::uint8_t(u), t[2] = std::uint8_t(v), t[3] = 7;
    }
  std::vector<std::uint8_t> out(4 * 4, 0);
  ZxrSpan s{};
  s.source = texture.data();
  s.sourceStride = 256 * 4;
  s.destinationRow = out.data();
  s.destinationStride = 16;
  s.rightX = 3 << 16;
  s.u = 300 << 16;  // wraps to 44
  s.v = -1 * kOne;  // wraps to 255
  s.uStepPixel = kOne;
  s.rows = 1;
  draw_span_32(s);
  EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + 8), (std::vector<int>{255, 44, 255, 7, 255, 45, 255, 7}));
  std::vector<std::uint8_t> rgb(3 * 3, 0);
  s.destinationRow = rgb.data();
  draw_span_alpha(s);
  EXPECT_EQ(std::vector<int>(rgb.begin(), rgb.begin() + 3), (std::vector<int>{44, 255, 7}));
  std::vector<std::uint16_t> tex16(256 * 256);
  for (std::size_t i = 0; i < tex16.size(); ++i) tex16[i] = std::uint16_t(i);
  std::vector<std::uint16_t> out16(3, 0);
  s.source = reinterpret_cast<const std::uint8_t*>(tex16.data());
  s.sourceStride = 256 * 2;
  s.destinationRow = reinterpret_cast<std::uint8_t*>(out16.data());
  draw_span_16(s);
  EXPECT_EQ(out16[0], 255 * 256 + 44);
}

}  // namespace
}  // namespace zxr
