// Pens wider than a pixel: lines, polylines and outlines are drawn as the shape the round nib
// sweeps, filled once. The pictures stay what stamping the nib at every step of the line drew,
// within one pixel at the edges; one-pixel pens draw exactly the same pixels.
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "gdi_test_util.h"

using gdi_test::Canvas;

namespace {

constexpr int kSide = 80;
constexpr std::uint32_t kInk = 0x0000FF00;

using Mask = std::vector<bool>;

// What the pen drew before: the nib stamped at every step of each segment (Bresenham, the
// segment's end point left out), each row of the nib a span rounded from the circle.
Mask stamped(std::span<const POINT> points, bool closed, int width) {
  Mask mask(kSide * kSide, false);
  auto stamp = [&](int x, int y) {
    const double r = width / 2.0;
    for (int j = 0; j < width; ++j) {
      const int row = y - width / 2 + j;
      const double yc = j + 0.5 - r;
      const double half = std::sqrt(std::max(0.0, r * r - yc * yc));
      const long x0 = std::lround(x + 0.5 - half), x1 = std::lround(x + 0.5 + half);
      for (long column = std::max(x0, 0L); row >= 0 && row < kSide && column < std::min<long>(x1, kSide); ++column)
        mask[static_cast<std::size_t>(row * kSide + column)] = true;
    }
  };
  auto line = [&](POINT a, POINT b) {
    int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy, x = a.x, y = a.y;
    while (x != b.x || y != b.y) {
      stamp(x, y);
      int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x += sx; }
      if (e2 <= dx) { err += dx; y += sy; }
    }
  };
  for (std::size_t i = 0; i + 1 < points.size(); ++i) line(points[i], points[i + 1]);
  if (closed) line(points.back(), points.front());
  return mask;
}

// The pen's drawing on a white canvas: LineTo for two points, Polyline for more, Polygon with a
// hollow brush for a closed path.
Mask drawn(std::span<const POINT> points, bool closed, int width, int mix = R2_COPYPEN, std::uint32_t* ink = nullptr) {
  Canvas canvas(kSide, kSide);
  HPEN pen = CreatePen(PS_SOLID, width, RGB(0, 255, 0));
  HGDIOBJ old = SelectObject(canvas.dc, pen);
  SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
  SetROP2(canvas.dc, mix);
  const int count = static_cast<int>(points.size());
  if (closed) {
    EXPECT_TRUE(Polygon(canvas.dc, points.data(), count));
  } else if (count == 2) {
    MoveToEx(canvas.dc, points[0].x, points[0].y, nullptr);
    EXPECT_TRUE(LineTo(canvas.dc, points[1].x, points[1].y));
  } else {
    EXPECT_TRUE(Polyline(canvas.dc, points.data(), count));
  }
  SelectObject(canvas.dc, old);
  DeleteObject(pen);
  Mask mask(kSide * kSide, false);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const std::uint32_t value = canvas.at(x, y);
      mask[static_cast<std::size_t>(y * kSide + x)] = value != 0xFFFFFF;
      if (ink != nullptr && value != 0xFFFFFF) *ink = value;
    }
  }
  return mask;
}

// Whether pixel (x, y) or one of its eight neighbours on the canvas is `inked` in the mask.
bool touches(const Mask& mask, int x, int y, bool inked) {
  for (int j = y - 1; j <= y + 1; ++j)
    for (int i = x - 1; i <= x + 1; ++i)
      if (i >= 0 && j >= 0 && i < kSide && j < kSide && mask[static_cast<std::size_t>(j * kSide + i)] == inked)
        return true;
  return false;
}

// Pixels one picture has and the other lacks. Each must lie on the edge of the expected
// picture (next to both its ink and its paper) and touch the other picture's ink; anything
// else is a difference beyond the edge.
struct Difference {
  int pixels = 0;
  int beyond_edge = 0;
  std::string first_beyond;
};
Difference compare(const Mask& expected, const Mask& actual) {
  Difference d;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * kSide + x);
      if (expected[at] == actual[at]) continue;
      ++d.pixels;
      const bool on_edge = touches(expected, x, y, true) && touches(expected, x, y, false);
      if (on_edge && touches(expected[at] ? actual : expected, x, y, true)) continue;
      if (d.beyond_edge++ == 0) d.first_beyond = std::to_string(x) + "," + std::to_string(y);
    }
  }
  return d;
}

int ink_of(const Mask& mask) {
  int n = 0;
  for (bool b : mask) n += b ? 1 : 0;
  return n;
}

struct PathCase {
  const char* name;
  std::vector<POINT> points;
  bool closed;
};

const std::vector<PathCase>& path_cases() {
  static const std::vector<PathCase> cases = {
      {"horizontal line", {{10, 40}, {70, 40}}, false},
      {"vertical line", {{40, 10}, {40, 70}}, false},
      {"diagonal line", {{10, 10}, {70, 70}}, false},
      {"shallow line leftwards", {{75, 45}, {5, 30}}, false},
      {"steep line upwards", {{45, 75}, {30, 5}}, false},
      {"one step: round ends only", {{40, 40}, {41, 40}}, false},
      {"a few steps", {{40, 40}, {42, 43}}, false},
      {"polyline with a sharp turn", {{10, 70}, {40, 10}, {70, 70}}, false},
      {"polyline doubling back on itself", {{10, 40}, {70, 40}, {20, 42}}, false},
      {"polyline beyond the canvas", {{-30, 20}, {40, 50}, {120, -10}}, false},
      {"closed triangle", {{15, 15}, {65, 25}, {30, 65}}, true},
  };
  return cases;
}

TEST(GdiWidePen, LinesPolylinesAndOutlinesStayWithinAPixelOfTheStampedNib) {
  for (int width : {1, 2, 3, 4, 5, 8, 11, 16, 31}) {
    for (const PathCase& c : path_cases()) {
      SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(width));
      const Mask expected = stamped(c.points, c.closed, width);
      const Mask actual = drawn(c.points, c.closed, width);
      const Difference d = compare(expected, actual);
      EXPECT_GT(ink_of(actual), 0);
      if (width == 1) {
        EXPECT_EQ(d.pixels, 0) << "one-pixel pens draw the same pixels";
      } else {
        EXPECT_EQ(d.beyond_edge, 0) << d.pixels << " pixels differ, the first beyond the edge at " << d.first_beyond;
      }
    }
  }
}

// A line drawn with a mix mode changes each pixel it covers once, joints and crossings included.
TEST(GdiWidePen, MixModesTouchEveryCoveredPixelOnce) {
  for (int width : {2, 7, 12}) {
    for (const PathCase& c : path_cases()) {
      SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(width));
      std::uint32_t ink = 0;
      const Mask copied = drawn(c.points, c.closed, width);
      const Mask xored = drawn(c.points, c.closed, width, R2_XORPEN, &ink);
      EXPECT_EQ(compare(copied, xored).pixels, 0);
      EXPECT_EQ(ink, 0xFFFFFFu ^ kInk);
    }
  }
}

// A pen far wider than the surface (thousands of pixels) covers what it reaches, at the cost
// of the pixels it covers: the whole canvas here.
TEST(GdiWidePen, PensWiderThanTheSurfaceCoverIt) {
  const std::vector<POINT> points = {{-5000, -3000}, {9000, 40}, {40, 9000}};
  for (int width : {11600, 50000}) {
    const Mask mask = drawn(points, false, width);
    EXPECT_EQ(ink_of(mask), kSide * kSide) << width;
  }
}

}  // namespace
