// Rounded slabs and the separator of the popups and message boxes. Each works out every pixel's
// place in the unclipped shape, then paints only the pixels inside the bitmap.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ctlkit/render24.h"
#include "look/int_sqrt.h"
#include "look/surface24.h"

using ctlkit::look::MakeRect;
using ctlkit::look::Rect;
using ctlkit::look::Surface24;
using ctlkit::look::TintPixel;

namespace {

// Calls paint(pixel, i, j) for each visible pixel with (i, j) its column and row inside the
// shape's rectangle.
template <class Paint>
void ForEachVisible(const Surface24& surface, int x, int y, int width, int height, Paint&& paint) {
  const Rect shape = MakeRect(x, y, width, height);
  const Rect visible = shape.intersect(surface.bounds());
  if (visible.empty()) return;
  for (int py = visible.top; py < visible.bottom; ++py) {
    BYTE* p = surface.pixel(visible.left, py);
    for (int px = visible.left; px < visible.right; ++px, p += 3) paint(p, px - shape.left, py - shape.top);
  }
}

// The distance of column i of a span `size` wide from its nearer outer edge, and whether that
// edge is the far one.
int EdgeDistance(int i, int size) { return std::min(i, size - 1 - i); }

// The hard slab's row table: how far (squared) a corner row reaches towards the corner.
std::vector<int> FrameRowTable(int radius) {
  if (radius == 5) return {1, 9, 16, 16, 25};
  std::vector<int> table(static_cast<std::size_t>(radius));
  for (int i = 0; i < radius; ++i) table[i] = radius * (radius + 1) - (radius - i) * (radius - i);
  return table;
}

int LimitRadius(int radius, int width, int height) {
  radius = std::max(radius, 0);
  const int shorter = std::min(width, height);
  if (2 * radius > shorter + 1) radius = (shorter + 1) / 2;
  return radius;
}

}  // namespace

void RenderPopupSlab(const BITMAPINFOHEADER* header, BYTE* bits, int x, int y, int width, int height,
                     COLORREF colour, int radius, int alpha, int divisor) {
  const Surface24 surface(header, bits);
  if (!surface.ok() || alpha < 1 || width < 1 || height < 1) return;
  alpha = std::min(alpha, 255);
  const int r = std::clamp(radius, 0, std::min(width / 2, height / 2));
  // A radius of 0 or 1 has no fall-off to spread: the whole slab takes the one alpha.
  if (r <= 1) {
    ForEachVisible(surface, x, y, width, height, [&](BYTE* p, int, int) { TintPixel(p, colour, alpha); });
    return;
  }
  std::vector<int> falloff(static_cast<std::size_t>(r));
  const double cube = double(r - 1) * double(r - 1) * double(r - 1);
  const double scale = std::max(divisor, 1);
  for (int i = 0; i < r; ++i) {
    falloff[i] = static_cast<int>(alpha * std::exp(-std::log(double(alpha)) * double(i) * i * i / cube) / scale);
  }
  ForEachVisible(surface, x, y, width, height, [&](BYTE* p, int i, int j) {
    const int dx = EdgeDistance(i, width);  // pixels in from the nearer side
    const int dy = EdgeDistance(j, height);
    int a = alpha;
    if (dx < r && dy < r) {
      const int ox = r - 1 - dx;  // distance from the corner's inner point
      const int oy = r - 1 - dy;
      const int d = IntSqrt(ox * ox + oy * oy);
      if (d >= r) return;
      a = falloff[d];
    } else if (dx < r) {
      a = falloff[r - 1 - dx];
    } else if (dy < r) {
      a = falloff[r - 1 - dy];
    }
    TintPixel(p, colour, a);
  });
}

void RenderMenuFrame(const BITMAPINFOHEADER* header, BYTE* bits, int x, int y, int width, int height,
                     COLORREF colour, int radius, int alpha) {
  const Surface24 surface(header, bits);
  if (!surface.ok() || width < 1 || height < 1) return;
  const int r = LimitRadius(radius, width, height);
  const std::vector<int> rows = FrameRowTable(r);
  ForEachVisible(surface, x, y, width, height, [&](BYTE* p, int i, int j) {
    const int row = EdgeDistance(j, height);
    const int column = EdgeDistance(i, width);
    if (row < r && column < r) {
      const int dx = r - column;  // 1 next to the straight part, r at the outermost column
      if (dx * dx > rows[row]) return;
    }
    TintPixel(p, colour, alpha);
  });
}

void RenderMenuBody(const BITMAPINFOHEADER* header, BYTE* bits, int x, int y, int width, int height,
                    COLORREF fill_colour, COLORREF border_colour, int radius, int border_width,
                    int fill_alpha, int border_alpha) {
  if (border_width <= 0) {
    RenderMenuFrame(header, bits, x, y, width, height, fill_colour, radius, fill_alpha);
    return;
  }
  const Surface24 surface(header, bits);
  if (!surface.ok() || width < 1 || height < 1) return;
  const int r = LimitRadius(radius, width, height);
  const int b = std::min(border_width, r);
  const int inner = (r - b) * (r - b);
  ForEachVisible(surface, x, y, width, height, [&](BYTE* p, int i, int j) {
    const int row = EdgeDistance(j, height);
    const int column = EdgeDistance(i, width);
    bool border = false;
    if (row < r && column < r) {
      const int dx = r - 1 - column;
      const int dy = r - 1 - row;
      const int d2 = dx * dx + dy * dy;
      if (d2 > r * r) return;
      border = d2 >= inner;
    } else {
      border = row < b || column < b;
    }
    if (border) {
      TintPixel(p, border_colour, border_alpha);
    } else {
      TintPixel(p, fill_colour, fill_alpha);
    }
  });
}

void RenderMenuItem(const BITMAPINFOHEADER* header, BYTE* bits, int x, int y, int width, int height,
                    COLORREF colour, int alpha) {
  const Surface24 surface(header, bits);
  if (!surface.ok() || width < 1 || height < 1) return;
  constexpr COLORREF kGrey150 = 0x969696;
  ForEachVisible(surface, x, y, width, std::min(height, 2), [&](BYTE* p, int, int j) {
    TintPixel(p, j == 0 ? colour : kGrey150, alpha);
  });
}
