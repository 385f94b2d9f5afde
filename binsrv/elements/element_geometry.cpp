#include "elements/element_geometry.h"

#include <algorithm>
#include <cmath>

namespace binsrv {

std::optional<ElementBox> visible_part(const ElementBox& box, const RECT& clip) {
  if (box.right <= clip.left || box.bottom <= clip.top || box.left >= clip.right || box.top >= clip.bottom) {
    return std::nullopt;
  }
  const ElementBox part{std::max<std::int64_t>(box.left, clip.left), std::max<std::int64_t>(box.top, clip.top),
                        std::min<std::int64_t>(box.right, clip.right), std::min<std::int64_t>(box.bottom, clip.bottom)};
  if (part.right <= part.left || part.bottom <= part.top) return std::nullopt;
  return part;
}

namespace {

constexpr int kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8;

struct Bounds {
  std::int64_t left, top, right, bottom;  // inclusive
};

int outcode(std::int64_t x, std::int64_t y, const Bounds& b) {
  return (x < b.left ? kLeft : 0) | (x > b.right ? kRight : 0) | (y < b.top ? kAbove : 0) | (y > b.bottom ? kBelow : 0);
}

// start + (boundary - start) x delta / delta, in double precision, truncated.
std::int64_t crossing(std::int64_t start, std::int64_t boundaryOffset, std::int64_t deltaOther, std::int64_t deltaThis) {
  return static_cast<std::int64_t>(std::trunc(static_cast<double>(start) + static_cast<double>(boundaryOffset) *
                                                                               static_cast<double>(deltaOther) /
                                                                               static_cast<double>(deltaThis)));
}

}  // namespace

std::optional<Segment> clip_segment(Segment s, const RECT& clip) {
  // The right and bottom bounds stop one unit short of the clip's edges: a line ending exactly on
  // them would plot the pixel just outside the clip.
  const Bounds b{std::int64_t{clip.left} * 65536, std::int64_t{clip.top} * 65536,
                 std::int64_t{clip.right} * 65536 - 1, std::int64_t{clip.bottom} * 65536 - 1};
  int c0 = outcode(s.x0, s.y0, b), c1 = outcode(s.x1, s.y1, b);
  while (c0 != 0 || c1 != 0) {
    if ((c0 & c1) != 0) return std::nullopt;
    const bool first = c0 != 0;
    const int code = first ? c0 : c1;
    std::int64_t x = 0, y = 0;
    // A set bit for an axis means the segment crosses that boundary, so its delta is not 0.
    if (code & kBelow) {
      y = b.bottom;
      x = crossing(s.x0, y - s.y0, s.x1 - s.x0, s.y1 - s.y0);
    } else if (code & kAbove) {
      y = b.top;
      x = crossing(s.x0, y - s.y0, s.x1 - s.x0, s.y1 - s.y0);
    } else if (code & kRight) {
      x = b.right;
      y = crossing(s.y0, x - s.x0, s.y1 - s.y0, s.x1 - s.x0);
    } else {
      x = b.left;
      y = crossing(s.y0, x - s.x0, s.y1 - s.y0, s.x1 - s.x0);
    }
    if (first) {
      s.x0 = x, s.y0 = y, c0 = outcode(s.x0, s.y0, b);
    } else {
      s.x1 = x, s.y1 = y, c1 = outcode(s.x1, s.y1, b);
    }
  }
  return s;
}

namespace {

// 32-bit register arithmetic: values and steps wrap.
LONG wrap(std::int64_t v) { return static_cast<LONG>(static_cast<std::uint32_t>(v)); }

struct ChannelSteps {
  LONG value, step, rowStep, rowStepOfStep;
};

ChannelSteps channel(const CornerLevels& c, LONG width, LONG height, LONG columns, LONG rows) {
  const std::int64_t tl = std::int64_t{c.topLeft} << 23, tr = std::int64_t{c.topRight} << 23;
  const std::int64_t bl = std::int64_t{c.bottomLeft} << 23, br = std::int64_t{c.bottomRight} << 23;
  const std::int64_t area = std::int64_t{width} * height;
  ChannelSteps s{wrap(tl), wrap((tr - tl) / width), wrap((bl - tl) / height), wrap(((br - tr) - (bl - tl)) / area)};
  // Rows and columns clipped away on the left or top are stepped over before the first pixel.
  // The first drawn column's value changes per row by the row step plus the change of the x
  // step over the columns skipped, so a clipped gradient shows the same pixels as the whole.
  s.value = wrap(std::int64_t{s.value} + std::int64_t{s.rowStep} * rows);
  s.step = wrap(std::int64_t{s.step} + std::int64_t{s.rowStepOfStep} * rows);
  s.value = wrap(std::int64_t{s.value} + std::int64_t{s.step} * columns);
  s.rowStep = wrap(std::int64_t{s.rowStep} + std::int64_t{s.rowStepOfStep} * columns);
  return s;
}

}  // namespace

BinGradientRecord gradient_record(const GradientCorners& corners, LONG width, LONG height, LONG columns, LONG rows,
                                  LONG drawnWidth, LONG drawnHeight) {
  const ChannelSteps a = channel(corners.a, width, height, columns, rows);
  const ChannelSteps r = channel(corners.r, width, height, columns, rows);
  const ChannelSteps g = channel(corners.g, width, height, columns, rows);
  const ChannelSteps b = channel(corners.b, width, height, columns, rows);
  return {drawnWidth, drawnHeight, a.value, r.value, g.value, b.value, a.step, r.step, g.step, b.step,
          a.rowStep, r.rowStep, g.rowStep, b.rowStep, a.rowStepOfStep, r.rowStepOfStep, g.rowStepOfStep,
          b.rowStepOfStep};
}

std::int64_t first_rule(std::int64_t first, LONG phase, LONG spacing) {
  std::int64_t remainder = (first + phase) % spacing;
  if (remainder < 0) remainder += spacing;
  return remainder == 0 ? first : first + (spacing - remainder);
}

}  // namespace binsrv
