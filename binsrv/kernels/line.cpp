#include "kernels/line.h"

#include <algorithm>
#include <utility>

#include "zxr/kernels/fill.h"

namespace binsrv {

void draw_line_24(std::uint8_t* bits, std::ptrdiff_t stride, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                  std::int32_t y1, zxr::Px24 colour, std::uint8_t opacity) {
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const std::int64_t dx = std::int64_t{x1} - x0;
  if (dx == 0) return;
  const bool downward = y1 > y0;
  const std::int64_t dy = downward ? std::int64_t{y1} - y0 : std::int64_t{y0} - y1;
  if (dy == 0) return;
  const std::ptrdiff_t vertical = downward ? stride : -stride;
  const bool flat = dx > dy;
  const std::int64_t along = flat ? dx : dy, across = flat ? dy : dx;
  // The slope is computed in floating point and truncated toward zero.
  const auto slope = static_cast<std::int64_t>(static_cast<double>(across) * 65536.0 / static_cast<double>(along));
  const std::int64_t runs = across >> 16;
  if (runs == 0) return;
  const std::uint32_t fraction = static_cast<std::uint32_t>(flat ? y0 : x0) & 0xFFFF;
  const std::int64_t start = downward ? fraction : 0xFFFF - fraction;
  std::uint8_t* p = bits + static_cast<std::ptrdiff_t>(y0 >> 16) * stride + static_cast<std::ptrdiff_t>(x0 >> 16) * 3;
  const unsigned a = opacity;
  const auto plot = [&](std::uint8_t* at) {
    const std::uint8_t c[3] = {colour.b, colour.g, colour.r};
    for (int i = 0; i < 3; ++i) {
      at[i] = a == 255 ? c[i] : static_cast<std::uint8_t>((at[i] * (255 - a) + c[i] * a) >> 8);
    }
  };
  // A run plots at most 65536 / slope + 1 pixels (the slope is at least 1 for a line of one run
  // or more), so the bound never cuts a line short.
  const std::int64_t limit = runs * (65536 / std::max<std::int64_t>(slope, 1) + 2);
  zxr::line_runs(p, flat ? 3 : vertical, flat ? vertical : 3, slope, runs, start, limit, plot);
}

}  // namespace binsrv
