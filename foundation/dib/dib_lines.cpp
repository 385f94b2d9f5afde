// Lines on 8-, 24- and 32-bit Dibs: horizontal, vertical and Bresenham, clipped to the Dib.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "dib_internal.h"

using norv::foundation::dib::ColourWriter;

// Both ends are drawn and may come in either order. A column outside the Dib, a fully transparent
// colour or an unsupported depth draws nothing.
void Dib::DrawVLine(int x, int y1, int y2, COLORREF colour) {
  if (IsEmpty() || bits_ == nullptr || x < 0 || x >= GetWidth()) return;
  ColourWriter writer(colour, GetBitCount());
  if (!writer.drawable()) return;
  if (y1 > y2) std::swap(y1, y2);
  const int last = Rows() - 1;
  if (y2 < 0 || y1 > last) return;
  y1 = std::max(y1, 0);
  y2 = std::min(y2, last);
  norv::foundation::dib::flush_gdi();
  const int bpp = writer.bytes_per_pixel();
  for (int y = y1; y <= y2; ++y) writer.apply(Row(y) + x * bpp);
}

// Works as DrawVLine does, but within one row, so the row address is needed only once.
void Dib::DrawHLine(int x1, int y, int x2, COLORREF colour) {
  if (IsEmpty() || bits_ == nullptr || y < 0 || y >= Rows()) return;
  ColourWriter writer(colour, GetBitCount());
  if (!writer.drawable()) return;
  if (x1 > x2) std::swap(x1, x2);
  const int last = GetWidth() - 1;
  if (x2 < 0 || x1 > last) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, last);
  norv::foundation::dib::flush_gdi();
  const int bpp = writer.bytes_per_pixel();
  std::uint8_t* row = Row(y);
  for (int x = x1; x <= x2; ++x) writer.apply(row + x * bpp);
}

void Dib::DrawLine(int x1, int y1, int x2, int y2, COLORREF colour) {
  if (IsEmpty() || bits_ == nullptr) return;
  ColourWriter writer(colour, GetBitCount());
  if (!writer.drawable()) return;
  // Both coordinates are swapped together, so x never decreases along the line and only y needs a
  // signed step.
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  // The slope of the whole line clips both ends, so they stay on it.
  const std::int64_t dx = std::int64_t{x2} - x1;
  const std::int64_t dy = std::int64_t{y2} - y1;
  const std::int64_t last_x = GetWidth() - 1;
  const std::int64_t last_y = Rows() - 1;
  std::int64_t ax = x1, ay = y1, bx = x2, by = y2;

  // The division is sound because ax < 0 <= bx makes dx positive. From (-10, 0) to (10, 20) the
  // line enters at ay = 0 + 20 * 10 / 20 = 10. The other cuts rest on the same reasoning.
  if (ax < 0) {
    if (bx < 0) return;
    ay -= dy * ax / dx;
    ax = 0;
  }
  if (ay < 0) {
    if (by < 0) return;
    ax -= dx * ay / dy;
    ay = 0;
  }
  if (ax > last_x) {
    if (bx > last_x) return;
    ay += (last_x - ax) * dy / dx;
    ax = last_x;
  }
  if (ay > last_y) {
    if (by > last_y) return;
    ax += (last_y - ay) * dx / dy;
    ay = last_y;
  }
  // Moving the first end may show that the line passes a corner without touching the Dib.
  if (bx < ax || ax < 0 || ax > last_x || ay < 0 || ay > last_y) return;

  if (by < 0) {
    bx -= dx * by / dy;
    by = 0;
  }
  if (bx > last_x) {
    by += (last_x - bx) * dy / dx;
    bx = last_x;
  }
  if (by > last_y) {
    bx += (last_y - by) * dx / dy;
    by = last_y;
  }

  // A line reduced to a single point also ends here and is drawn as one pixel.
  if (ax == bx) {
    DrawVLine(static_cast<int>(ax), static_cast<int>(ay), static_cast<int>(by), colour);
    return;
  }
  if (ay == by) {
    DrawHLine(static_cast<int>(ax), static_cast<int>(ay), static_cast<int>(bx), colour);
    return;
  }

  norv::foundation::dib::flush_gdi();
  const std::int64_t run_x = bx - ax;
  const std::int64_t run_y = std::llabs(by - ay);
  const int step_y = by > ay ? 1 : -1;
  const bool x_major = run_x >= run_y;
  const std::int64_t major = x_major ? run_x : run_y;
  const std::int64_t minor = x_major ? run_y : run_x;
  const int bpp = writer.bytes_per_pixel();
  // The error gathers the minor distance at each step and moves the minor axis when it reaches the
  // major one. From (0, 0) to (4, 2) the pixels are (0,0), (1,0), (2,1), (3,1) and (4,2). The
  // major axis advances every time, so no pixel is blended twice.
  std::int64_t x = ax, y = ay, error = 0;
  for (std::int64_t i = 0; i <= major; ++i) {
    // Both ends lie inside; the check guards the rounding of the clipped second end.
    if (x >= 0 && x <= last_x && y >= 0 && y <= last_y) writer.apply(Row(static_cast<int>(y)) + x * bpp);
    error += minor;
    if (x_major) {
      ++x;
    } else {
      y += step_y;
    }
    if (error >= major) {
      if (x_major) {
        y += step_y;
      } else {
        ++x;
      }
      error -= major;
    }
  }
}
