// Solid and translucent fills, the one-pixel line and the highlight frame of 24-bit buffers.
#pragma once

#include <cstdint>

#include "zxr/kernels/pixel.h"
#include "zxr/kernels/tables.h"

namespace zxr {

// Every pixel of the area becomes the colour.
void fill_24(Plane<Px24> area, Px24 colour);
// Every pixel of the area becomes the 32-bit value (stored little-endian).
void fill_32(Plane<Px32> area, std::uint32_t value);

// How a translucent fill mixes: the colour premultiplied by alpha truncated or rounded, and
// either every pixel blended exactly (table[A][c] + premultiplied colour) or only the first
// (width mod 8) pixels of a row, the groups of eight after them taking
// min(255, ((c * (255 - A)) >> 8) + premultiplied colour), the arithmetic of a wide path.
struct BlendFillRule {
  bool roundedColour = false;
  bool wideGroups = false;
};

// Lays a uniform colour with alpha over the area. With every pixel blended exactly, alpha 0
// leaves the area as it is.
void blend_fill_24(const BlendTable& t, Plane<Px24> area, Px24 colour, std::uint8_t alpha, BlendFillRule rule = {});

// The runs of a one-pixel line: `runs` times, pixels are plotted from p on, each followed by an
// inner step, while the accumulator (starting at `start`, below 65536) stays below 65536, adding
// `slope` after each pixel; then p takes an outer step and the accumulator loses 65536. At most
// `limit` pixels are plotted, which ends a line whose slope rounds down to 0.
template <class Plot>
void line_runs(std::uint8_t* p, std::ptrdiff_t inner, std::ptrdiff_t outer, std::int64_t slope, std::int64_t runs,
               std::int64_t start, std::int64_t limit, Plot&& plot) {
  std::int64_t accumulator = start, plotted = 0;
  for (std::int64_t run = 0; run < runs && plotted < limit; ++run) {
    while (accumulator < 65536 && plotted++ < limit) {
      plot(p);
      p += inner;
      accumulator += slope;
    }
    accumulator -= 65536;
    p += outer;
  }
}

// The one-pixel line from (x0, y0) towards (x1, y1), the far end excluded; nothing for a
// horizontal or vertical line. `bits` addresses pixel (0, 0).
void draw_line_24(std::uint8_t* bits, std::ptrdiff_t stride, int x0, int y0, int x1, int y1, Px24 colour);

// The border of [left, right) x [top, bottom) in green, or cyan where the green is already 255.
void highlight_frame_24(std::uint8_t* bits, std::ptrdiff_t stride, int left, int top, int right, int bottom);

}  // namespace zxr
