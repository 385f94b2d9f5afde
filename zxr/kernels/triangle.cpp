/*
 * Turns textured triangles with 16.16 coordinates into spans, and draws such spans with wrapped
 * texture coordinates. `setup_transform` splits a triangle sorted by y at its middle corner;
 * `clip_and_setup` first cuts the triangle to a rectangle and fans out what is left;
 * `setup_perspective` first divides it into four and sends each part down one of these paths.
 * Spans are appended to the caller's list, which is not cleared, and they hold the triangle's
 * texture and destination pointers, so those buffers must last until the spans are drawn.
 */
#include "zxr/kernels/triangle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zxr {

namespace {

using i64 = std::int64_t;

// Change of a quantity per unit of y (both 16.16), or 0 for an edge without height.
i64 per_row(i64 delta, i64 dy) { return dy > 0 ? delta * 65536 / dy : 0; }

// A straight edge as start values plus slopes. The starting y is not stored, so the distance
// passed to the `_at` methods must be measured from the corner the edge began at.
struct Edge {
  i64 x, u, v;           // at the edge's start
  i64 dx, du, dv;        // per unit of y
  // The edge's values `dy` (16.16) below its start.
  i64 x_at(i64 dy) const { return x + dx * dy / 65536; }
  i64 u_at(i64 dy) const { return u + du * dy / 65536; }
  i64 v_at(i64 dy) const { return v + dv * dy / 65536; }
};

// `from` has to be the upper corner: when `to` is level with it or higher, the slopes are 0 and
// the edge stays at its starting values.
Edge edge(const ZxrCorner& from, const ZxrCorner& to) {
  const i64 dy = i64{to.y} - from.y;
  return {from.x, from.u, from.v, per_row(i64{to.x} - from.x, dy), per_row(i64{to.u} - from.u, dy),
          per_row(i64{to.v} - from.v, dy)};
}

// One span from row top >> 16 down to (not including) row bottom >> 16 between two edges,
// each given at y = top; quantities are advanced to the first row by the prestep.
void add_span(const ZxrTriangle& t, i64 top, i64 bottom, Edge left, Edge right, i64 duPixel, i64 dvPixel,
              std::vector<ZxrSpan>& spans) {
  // A top of 1.5 and a bottom of 4.25 cover rows 1, 2 and 3. Two spans that meet at the same y
  // therefore neither share a row nor leave one out.
  const i64 rows = (bottom >> 16) - (top >> 16);
  if (rows <= 0) return;
  // The distance to the next whole y, and a full unit when top is already whole, so row r takes
  // the edge values at y = r + 1.
  const i64 prestep = 65536 - (top & 0xFFFF);
  ZxrSpan s{};
  s.leftX = static_cast<LONG>(left.x + left.dx * prestep / 65536);
  s.rightX = static_cast<LONG>(right.x + right.dx * prestep / 65536);
  s.leftXStep = static_cast<LONG>(left.dx);
  s.rightXStep = static_cast<LONG>(right.dx);
  s.u = static_cast<LONG>(left.u + left.du * prestep / 65536);
  s.v = static_cast<LONG>(left.v + left.dv * prestep / 65536);
  s.uStepRow = static_cast<LONG>(left.du);
  s.vStepRow = static_cast<LONG>(left.dv);
  s.source = t.source;
  // Points at column 0 of the first row; the drawing loops add the x offset themselves.
  s.destinationRow = t.destination + (top >> 16) * t.destinationStride;
  s.sourceStride = t.sourceStride;
  s.destinationStride = t.destinationStride;
  s.uStepPixel = static_cast<LONG>(duPixel);
  s.vStepPixel = static_cast<LONG>(dvPixel);
  s.rows = static_cast<LONG>(rows);
  spans.push_back(s);
}

}  // namespace

// Expects top, middle and bottom in order of y. A flat bottom needs no case of its own, since the
// lower span then has no rows and `add_span` drops it.
void setup_transform(const ZxrTriangle& t, std::vector<ZxrSpan>& spans) {
  const ZxrCorner& a = *t.top;
  const ZxrCorner& m = *t.middle;
  const ZxrCorner& b = *t.bottom;
  // Whole rows are compared, not exact heights: corners at y 2.25 and 2.75 count as a flat top,
  // because no row would lie between them.
  if ((a.y >> 16) == (m.y >> 16)) {
    // Flat top: one span, its edges running from the two top corners to the bottom one.
    const ZxrCorner& l = a.x <= m.x ? a : m;
    const ZxrCorner& r = a.x <= m.x ? m : a;
    const i64 width = i64{r.x} - l.x;
    const i64 du = width != 0 ? (i64{r.u} - l.u) * 65536 / width : 0;
    const i64 dv = width != 0 ? (i64{r.v} - l.v) * 65536 / width : 0;
    Edge left = edge(l, b), right = edge(r, b);
    // Both edges are taken at the top corner's y.
    left.x = left.x_at(i64{a.y} - l.y), left.u = left.u_at(i64{a.y} - l.y), left.v = left.v_at(i64{a.y} - l.y);
    // The right edge needs only its x, because a span takes its texture start from the left edge.
    right.x = right.x_at(i64{a.y} - r.y);
    add_span(t, a.y, b.y, left, right, du, dv, spans);
    return;
  }
  const Edge longEdge = edge(a, b), upper = edge(a, m), lower = edge(m, b);
  const i64 toMiddle = i64{m.y} - a.y;
  // The long edge's values at the middle corner's row give the per-pixel steps.
  const i64 longX = longEdge.x_at(toMiddle), longU = longEdge.u_at(toMiddle), longV = longEdge.v_at(toMiddle);
  // Negative when the long edge is on the right. The texture differences change sign with it, so
  // the steps still run left to right: from long x 100, u 50 to middle x 60, u 10 the step is -40
  // / -40 = 1.
  const i64 width = i64{m.x} - longX;
  const i64 du = width != 0 ? (i64{m.u} - longU) * 65536 / width : 0;
  const i64 dv = width != 0 ? (i64{m.v} - longV) * 65536 / width : 0;
  const bool longOnLeft = longX <= m.x;
  // `add_span` wants edges given at its own top, so the long edge restarts at the middle corner
  // with its slopes unchanged.
  Edge longLower = longEdge;
  longLower.x = longX, longLower.u = longU, longLower.v = longV;
  if (longOnLeft) {
    add_span(t, a.y, m.y, longEdge, upper, du, dv, spans);
    add_span(t, m.y, b.y, longLower, lower, du, dv, spans);
  } else {
    add_span(t, a.y, m.y, upper, longEdge, du, dv, spans);
    add_span(t, m.y, b.y, lower, longLower, du, dv, spans);
  }
}

namespace {

// Cuts a polygon by one side: keeps the corners where `inside` holds and puts a corner at each
// crossing, with the other coordinate, u and v interpolated.
template <class Inside, class Cross>
std::vector<ZxrCorner> cut(const std::vector<ZxrCorner>& polygon, Inside&& inside, Cross&& cross) {
  std::vector<ZxrCorner> out;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const ZxrCorner& p = polygon[i];
    // The last corner pairs with the first, which closes the polygon.
    const ZxrCorner& q = polygon[(i + 1) % polygon.size()];
    const bool pin = inside(p), qin = inside(q);
    if (pin) out.push_back(p);
    // Adding the crossing right after p keeps the corners in order around the outline, which the
    // later cuts and the fan depend on.
    if (pin != qin) out.push_back(cross(p, q));
  }
  return out;
}

// The two modes round differently. Halfway from 10 to 5, the integer form truncates the offset to
// -2 and gives 8, while the double form truncates the sum 7.5 to 7. `den` is not zero because p
// and q lie on different sides of the cut.
ZxrCorner lerp(const ZxrCorner& p, const ZxrCorner& q, i64 num, i64 den, CrossingMath math) {
  auto mix = [&](LONG a, LONG b) {
    if (math == CrossingMath::truncated_double) {
      return static_cast<LONG>(std::trunc(static_cast<double>(a) + static_cast<double>(i64{b} - a) *
                                                                       static_cast<double>(num) / static_cast<double>(den)));
    }
    return static_cast<LONG>(a + (i64{b} - a) * num / den);
  };
  return {mix(p.u, q.u), mix(p.v, q.v), mix(p.x, q.x), mix(p.y, q.y)};
}

ZxrCorner at_x(const ZxrCorner& p, const ZxrCorner& q, i64 x, CrossingMath math) {
  ZxrCorner c = lerp(p, q, x - p.x, i64{q.x} - p.x, math);
  // Set exactly, so that rounding in the interpolation cannot leave the corner beside the line it
  // was cut at; `at_y` does the same for y.
  c.x = static_cast<LONG>(x);
  return c;
}
ZxrCorner at_y(const ZxrCorner& p, const ZxrCorner& q, i64 y, CrossingMath math) {
  ZxrCorner c = lerp(p, q, y - p.y, i64{q.y} - p.y, math);
  c.y = static_cast<LONG>(y);
  return c;
}

// The sorted corners live in a local array that t points to only during the call; spans copy
// values and keep no corner pointers. The stable sort keeps corners of equal y in the order given.
void setup_sorted(const ZxrTriangle& base, ZxrCorner c0, ZxrCorner c1, ZxrCorner c2, std::vector<ZxrSpan>& spans) {
  std::array<ZxrCorner, 3> c{c0, c1, c2};
  std::stable_sort(c.begin(), c.end(), [](const ZxrCorner& p, const ZxrCorner& q) { return p.y < q.y; });
  ZxrTriangle t = base;
  t.top = &c[0];
  t.middle = &c[1];
  t.bottom = &c[2];
  setup_transform(t, spans);
}

bool same_point(const ZxrCorner& p, const ZxrCorner& q) { return p.x == q.x && p.y == q.y; }

}  // namespace

// The corners of t may come in any order, since each resulting triangle is sorted again. Corners
// lying exactly on a side of the clip rectangle are kept, which is harmless on the right and
// bottom because spans end before those edges.
void clip_and_setup(const ZxrTriangle& t, const RECT& clip, std::vector<ZxrSpan>& spans, CrossingMath math) {
  const i64 left = i64{clip.left} << 16, right = i64{clip.right} << 16;
  const i64 top = i64{clip.top} << 16, bottom = i64{clip.bottom} << 16;
  std::vector<ZxrCorner> poly{*t.top, *t.middle, *t.bottom};
  poly = cut(poly, [&](const ZxrCorner& p) { return p.x >= left; },
             [&](const ZxrCorner& p, const ZxrCorner& q) { return at_x(p, q, left, math); });
  poly = cut(poly, [&](const ZxrCorner& p) { return p.x <= right; },
             [&](const ZxrCorner& p, const ZxrCorner& q) { return at_x(p, q, right, math); });
  poly = cut(poly, [&](const ZxrCorner& p) { return p.y >= top; },
             [&](const ZxrCorner& p, const ZxrCorner& q) { return at_y(p, q, top, math); });
  poly = cut(poly, [&](const ZxrCorner& p) { return p.y <= bottom; },
             [&](const ZxrCorner& p, const ZxrCorner& q) { return at_y(p, q, bottom, math); });
  // Corners that coincide after a cut are one corner.
  std::vector<ZxrCorner> corners;
  for (const ZxrCorner& c : poly) {
    if (corners.empty() || !same_point(corners.back(), c)) corners.push_back(c);
  }
  while (corners.size() > 1 && same_point(corners.front(), corners.back())) corners.pop_back();
  // The outline stays convex through the cuts, so a fan from its first corner covers it: five
  // corners make three triangles, and fewer than three make none.
  for (std::size_t i = 1; i + 1 < corners.size(); ++i) setup_sorted(t, corners[0], corners[i], corners[i + 1], spans);
}

// Inside each part the texture is stepped linearly; perspective enters only through the texture
// coordinates of the midpoints. The corners that `work` points to are not read, as each part
// supplies its own.
void setup_perspective(const ZxrTriangle& work, const ZxrVertex& a, const ZxrVertex& b, const ZxrVertex& c,
                       const RECT& clip, std::vector<ZxrSpan>& spans) {
  auto corner = [](const ZxrVertex& p) {
    return ZxrCorner{static_cast<LONG>(std::lround(p.u * 65536.0f)), static_cast<LONG>(std::lround(p.v * 65536.0f)),
                     p.x, p.y};
  };
  // Halfway on the screen; the texture coordinates of that point under perspective.
  auto midpoint = [](const ZxrVertex& p, const ZxrVertex& q) {
    // Weights each end by 1/w, so w must not be zero. With w 1 and 3 and u 0 and 1, the midpoint
    // gets u 0.25 and w 1.5.
    const float ip = 1.0f / p.w, iq = 1.0f / q.w;
    return ZxrVertex{static_cast<LONG>((i64{p.x} + q.x) / 2), static_cast<LONG>((i64{p.y} + q.y) / 2),
                     2.0f / (ip + iq), (p.u * ip + q.u * iq) / (ip + iq), (p.v * ip + q.v * iq) / (ip + iq)};
  };
  const ZxrVertex ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
  // Three parts at the corners and one in the middle, which together cover the triangle.
  const std::array<std::array<ZxrVertex, 3>, 4> parts{{{a, ab, ca}, {ab, b, bc}, {ca, bc, c}, {ab, bc, ca}}};
  const i64 left = i64{clip.left} << 16, right = i64{clip.right} << 16;
  const i64 top = i64{clip.top} << 16, bottom = i64{clip.bottom} << 16;
  for (const auto& part : parts) {
    // A part wholly inside the clip rectangle skips the four cuts.
    const bool inside = std::all_of(part.begin(), part.end(), [&](const ZxrVertex& p) {
      return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    });
    std::array<ZxrCorner, 3> corners{corner(part[0]), corner(part[1]), corner(part[2])};
    if (inside) {
      setup_sorted(work, corners[0], corners[1], corners[2], spans);
    } else {
      ZxrTriangle t = work;
      t.top = &corners[0];
      t.middle = &corners[1];
      t.bottom = &corners[2];
      clip_and_setup(t, clip, spans);
    }
  }
}

namespace {

// Each pixel of each row takes the texel at (u >> 16, v >> 16), both wrapped to 0..255.
template <int TexelBytes, int PixelBytes, class Pixel>
void render(const ZxrSpan& s, Pixel&& pixel) {
  i64 left = s.leftX, right = s.rightX, u = s.u, v = s.v;
  std::uint8_t* row = s.destinationRow;
  for (int r = 0; r < s.rows; ++r) {
    i64 pu = u, pv = v;
    for (i64 x = left >> 16; x < (right >> 16); ++x, pu += s.uStepPixel, pv += s.vStepPixel) {
      // The mask wraps negative coordinates too: texel -1 becomes 255. The source must therefore
      // hold 256 rows of 256 texels.
      pixel(row + x * PixelBytes, s.source + ((pv >> 16) & 0xFF) * s.sourceStride + ((pu >> 16) & 0xFF) * TexelBytes);
    }
    left += s.leftXStep;
    right += s.rightXStep;
    u += s.uStepRow;
    v += s.vStepRow;
    row += s.destinationStride;
  }
}

}  // namespace

void draw_span_16(const ZxrSpan& span) {
  render<2, 2>(span, [](std::uint8_t* d, const std::uint8_t* t) { std::memcpy(d, t, 2); });
}

void draw_span_32(const ZxrSpan& span) {
  render<4, 4>(span, [](std::uint8_t* d, const std::uint8_t* t) { std::memcpy(d, t, 4); });
}

void draw_span_alpha(const ZxrSpan& span) {
  // The texel's blue, green and red (its bytes after the alpha), without blending.
  render<4, 3>(span, [](std::uint8_t* d, const std::uint8_t* t) { std::memcpy(d, t + 1, 3); });
}

}  // namespace zxr
