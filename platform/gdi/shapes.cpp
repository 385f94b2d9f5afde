// Lines, rectangles, ellipses, polygons and single pixels with the DC's pen and brush.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "gdi/raster.h"
#include "gdi/wide_pen.h"

using namespace norv::gdi;

namespace {

// On/off run lengths of the cosmetic pen styles, starting with "on".
std::vector<int> dash_pattern(UINT style) {
  switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    // An empty list stands for an unbroken line; plot then skips the dash arithmetic.
    default: return {};
  }
}

// One pen applied to one drawing call. The constructor turns the DC's pen into pixel values once,
// path splits the points into segments, line walks them and plot decides between dash and gap. It
// holds a reference to the Painter, which must outlive it.
class PenStroke {
 public:
  PenStroke(Painter& painter, DeviceContext& dc) : painter_(painter), clip_bounds_(painter.reach()) {
    const Pen* pen = dc.state.pen.get();
    null_ = !pen || pen->kind() == PS_NULL;
    // A null pen leaves the defaults in place, so width() reports 1; callers have to ask is_null()
    // first.
    if (null_) return;
    value_ = painter.pixel_of(pen->colour);
    background_ = painter.pixel_of(dc.state.bk_colour);
    opaque_gaps_ = dc.state.bk_mode == OPAQUE;
    // A pen of width 0, or one scaled below a pixel, still draws one pixel wide.
    width_ = std::max(1, dc.width_to_device(pen->width));
    // Needs the final device width: dashes apply to one-pixel lines, and a styled pen that scales
    // to more is drawn solid.
    if (width_ == 1) pattern_ = dash_pattern(pen->kind());
    rop2_ = dc.state.rop2;
  }
  bool is_null() const { return null_; }
  int width() const { return width_; }

  // The path through `points`, back to the first point when `closed`; an open path leaves out
  // its last point. Wide pens draw the path's outline in one go.
  void path(std::span<const POINT> points, bool closed) {
    if (null_ || points.empty()) return;
    if (width_ > 1) return stroke_wide_path(painter_, points, closed, width_, value_, rop2_);
    // Since line leaves out its end point, a joint is drawn once, by the segment that starts
    // there. Drawing it twice would cancel the pixel in XOR mode.
    for (std::size_t i = 0; i + 1 < points.size() && !painter_.spent(); ++i) line(points[i], points[i + 1]);
    // The closing segment supplies the last point and stops short of the first, which is already
    // drawn. With a single point it has no length and draws nothing.
    if (closed) line(points.back(), points.front());
  }

 private:
  // Bresenham from a to b, the end point excluded (as LineTo draws), one pixel wide.
  void line(POINT a, POINT b) {
    const RECT r = reach();
    if (std::max(a.x, b.x) < r.left || std::min(a.x, b.x) > r.right || std::max(a.y, b.y) < r.top ||
        std::min(a.y, b.y) > r.bottom) {
      step_ += steps(a, b);  // nothing of it shows; the dash pattern keeps its phase
      return;
    }
    // Lines longer than any surface: only the part that can reach the clip is walked. Shorter
    // ones keep their exact pixels.
    constexpr long long kLongLine = 1 << 12;
    // Cutting rounds the new ends and may shift the line's steps slightly, so it is kept for lines
    // over 4096 steps with an end out of reach.
    if (steps(a, b) > kLongLine && (!within_reach(a) || !within_reach(b))) {
      auto part = clip_to_reach(a, b);
      if (!part) {
        step_ += steps(a, b);
        return;
      }
      // The skipped stretch is counted before a is replaced, so that the dashes continue as if it
      // had been walked.
      step_ += steps(a, part->first);
      a = part->first;
      b = part->second;
    }
    int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    // dy is held negative, so err sums both deviations. From (0,0) to (3,1), dx = 3, dy = -1 and
    // err = 2; the loop plots (0,0), (1,0) and (2,1) and stops on reaching (3,1).
    int err = dx + dy;
    int x = a.x, y = a.y;
    while ((x != b.x || y != b.y) && !painter_.spent()) {
      if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) {
        plot(x, y);
      } else {
        // Hidden pixels advance the pattern too; otherwise the dashes would shift with the
        // position of the clip.
        ++step_;
      }
      // Both tests use this one value, taken before err changes, so x and y can advance together
      // for a diagonal step.
      int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x += sx; }
      if (e2 <= dx) { err += dx; y += sy; }
    }
  }

  // The clip's bounds widened by the nib, where a point of the path can still draw.
  RECT reach() const {
    // One pixel more than the width on each side, which keeps the rounded ends of a cut line
    // outside the clip.
    RECT r = clip_bounds_;
    return {r.left - width_ - 1, r.top - width_ - 1, r.right + width_ + 1, r.bottom + width_ + 1};
  }
  bool within_reach(POINT p) const {
    RECT r = reach();
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
  }
  // Pixels that line visits from a to b, the longer of the two distances. Widening before the
  // subtraction avoids overflow with coordinates far apart.
  static long long steps(POINT a, POINT b) {
    return std::max(std::llabs(static_cast<long long>(b.x) - a.x), std::llabs(static_cast<long long>(b.y) - a.y));
  }
  // The segment cut to the reach (Liang-Barsky); none when it misses it. A cut end lies
  // outside the clip, so its exact pixel does not show.
  std::optional<std::pair<POINT, POINT>> clip_to_reach(POINT a, POINT b) const {
    RECT r = reach();
    double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    double t0 = 0, t1 = 1;
    // Narrows [t0, t1], the part of the segment still inside, by one side of the reach. p is the
    // direction across that side and q the distance of a from it, negative when a lies outside.
    auto edge = [&](double p, double q) {
      // Parallel to this side: the segment is wholly inside or outside it, and dividing by p is
      // not possible.
      if (p == 0) return q >= 0;
      double t = q / p;
      // Negative p means the segment enters here and can raise t0; positive p means it leaves and
      // can lower t1. If the entry comes after the exit, nothing is left.
      if (p < 0) {
        if (t > t1) return false;
        t0 = std::max(t0, t);
      } else {
        if (t < t0) return false;
        t1 = std::min(t1, t);
      }
      return true;
    };
    if (!edge(-dx, a.x - static_cast<double>(r.left)) || !edge(dx, static_cast<double>(r.right) - a.x) ||
        !edge(-dy, a.y - static_cast<double>(r.top)) || !edge(dy, static_cast<double>(r.bottom) - a.y))
      return std::nullopt;
    auto at = [&](double t) {
      return POINT{static_cast<LONG>(std::lround(a.x + t * dx)), static_cast<LONG>(std::lround(a.y + t * dy))};
    };
    // An end that was not cut is returned as given, without a trip through floating point.
    return std::pair{at(t0), t1 < 1 ? at(t1) : b};
  }

  void plot(int x, int y) {
    bool on = true;
    if (!pattern_.empty()) {
      int period = 0;
      for (int run : pattern_) period += run;
      // step_ advances before the gap test, so skipped gap pixels count as well. For PS_DASHDOT
      // the period is 24; step 16 passes the 9 and the 6, leaving 1 in the third run, which is
      // "on".
      int pos = static_cast<int>(step_++ % period);
      for (std::size_t i = 0; i < pattern_.size(); ++i) {
        if (pos < pattern_[i]) { on = i % 2 == 0; break; }
        pos -= pattern_[i];
      }
      // A transparent background leaves gaps untouched; an opaque one fills them with the
      // background colour.
      if (!on && !opaque_gaps_) return;
    }
    painter_.pixel(x, y, on ? value_ : background_, rop2_);
  }

  Painter& painter_;
  RECT clip_bounds_;
  bool null_ = true;
  std::uint32_t value_ = 0, background_ = 0;
  bool opaque_gaps_ = false;
  int width_ = 1;
  int rop2_ = R2_COPYPEN;
  std::vector<int> pattern_;
  // Position in the dash pattern. It runs on from segment to segment, so dashes bend round corners
  // instead of restarting there.
  long long step_ = 0;
};

using Span = std::pair<int, int>;

// Horizontal extent of the ellipse inscribed in [l, r) x [t, b) at row y (pixel centres).
std::optional<Span> ellipse_span(double l, double t, double r, double b, int y) {
  double rx = (r - l) / 2, ry = (b - t) / 2;
  if (rx <= 0 || ry <= 0) return std::nullopt;
  double cx = (l + r) / 2, cy = (t + b) / 2;
  double d = (y + 0.5 - cy) / ry;
  // At or beyond the poles there is no span, and the square root below would get a negative
  // argument.
  if (d <= -1 || d >= 1) return std::nullopt;
  double half = rx * std::sqrt(1 - d * d);
  int x0 = static_cast<int>(std::lround(cx - half)), x1 = static_cast<int>(std::lround(cx + half));
  // A span that rounds to no pixels is reported as none, so callers need not handle an empty pair.
  if (x0 >= x1) return std::nullopt;
  return Span{x0, x1};
}

// Spans of a polygon's interior at row y (pixel centres), ALTERNATE or WINDING.
std::vector<Span> polygon_spans(const std::vector<POINT>& pts, int y, int mode) {
  // Where an edge meets the row, and whether it runs down (1) or up (-1) there.
  struct Cross { double x; int dir; };
  std::vector<Cross> xs;
  double yc = y + 0.5;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    POINT a = pts[i], b = pts[(i + 1) % pts.size()];
    // Horizontal edges cannot cross a row's centre line and would divide by zero below.
    if (a.y == b.y) continue;
    bool down = b.y > a.y;
    double y0 = down ? a.y : b.y, y1 = down ? b.y : a.y;
    // Vertices have whole coordinates and yc ends in .5, so a row does not pass through a vertex
    // and no corner is counted twice.
    if (yc < y0 || yc >= y1) continue;
    double x = a.x + (yc - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
    xs.push_back({x, down ? 1 : -1});
  }
  std::sort(xs.begin(), xs.end(), [](const Cross& p, const Cross& q) { return p.x < q.x; });
  std::vector<Span> spans;
  int winding = 0;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    winding += xs[i].dir;
    // Considers the gap between crossing i and the next. ALTERNATE fills every second gap; WINDING
    // fills while the edges passed so far do not cancel out, so an inner loop running the same way
    // as the outer one stays filled.
    bool inside = mode == WINDING ? winding != 0 : (i % 2 == 0);
    if (!inside) continue;
    // Takes the pixels whose centres lie from the left crossing up to, but not on, the right one.
    // Crossings at 2.5 and 6.0 give 2 and 6, so pixels 2 to 5. Polygons sharing an edge therefore
    // do not both claim a pixel on it.
    int x0 = static_cast<int>(std::ceil(xs[i].x - 0.5)), x1 = static_cast<int>(std::ceil(xs[i + 1].x - 0.5));
    if (x0 < x1) spans.emplace_back(x0, x1);
  }
  return spans;
}

std::vector<POINT> to_device(const DeviceContext& dc, const POINT* pts, int count) {
  std::vector<POINT> out;
  for (int i = 0; i < count; ++i) out.push_back(dc.to_device(pts[i]));
  return out;
}

}  // namespace

namespace norv::gdi {

// Polygon interior as a region, cut to bounds. Rows outside bounds are not scanned, so a huge
// polygon costs no more than the bounds' height. Fewer than three points enclose nothing.
Region polygon_region(const std::vector<POINT>& points, int mode, const RECT& bounds) {
  if (points.size() < 3) return {};
  LONG top = points[0].y, bottom = points[0].y;
  for (const POINT& p : points) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  std::vector<RECT> rects;
  for (LONG y = std::max(top, bounds.top); y < std::min(bottom, bounds.bottom); ++y) {
    for (auto [x0, x1] : polygon_spans(points, y, mode)) {
      LONG l = std::max<LONG>(x0, bounds.left), r = std::min<LONG>(x1, bounds.right);
      if (l < r) rects.push_back({l, y, r, y + 1});
    }
  }
  return Region::from_rects(rects);
}

}  // namespace norv::gdi

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old) {
  auto ctx = dc_get(dc);
  if (!ctx) return FALSE;
  if (old) *old = ctx->state.position;
  // Kept in logical coordinates and converted when a line is drawn, so a mapping change in between
  // also moves the starting point.
  ctx->state.position = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, LPPOINT out) {
  auto ctx = dc_get(dc);
  if (!ctx || !out) return FALSE;
  *out = ctx->state.position;
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  auto ctx = dc_get(dc);
  if (!ctx) return FALSE;
  Painter painter(*ctx);
  if (painter.ready()) {
    PenStroke pen(painter, *ctx);
    const POINT ends[] = {ctx->to_device(ctx->state.position), ctx->to_device(POINT{x, y})};
    pen.path(ends, false);
  }
  // The position advances even if nothing could be drawn, so a later LineTo starts from the right
  // place.
  ctx->state.position = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  auto ctx = dc_get(dc);
  if (!ctx || !points || count < 2) return FALSE;
  Painter painter(*ctx);
  // Valid arguments with nothing to draw on still count as success.
  if (!painter.ready()) return TRUE;
  PenStroke pen(painter, *ctx);
  pen.path(to_device(*ctx, points, count), false);
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  auto ctx = dc_get(dc);
  if (!ctx || !points || count < 2) return FALSE;
  Painter painter(*ctx);
  if (!painter.ready()) return TRUE;
  auto pts = to_device(*ctx, points, count);
  // The fill goes first and the outline after it, so the pen covers the pixels they share.
  BrushPaint brush(*ctx, ctx->state.brush.get(), painter.format());
  if (!brush.is_null()) {
    int top = pts[0].y, bottom = pts[0].y;
    for (const POINT& p : pts) { top = std::min<int>(top, p.y); bottom = std::max<int>(bottom, p.y); }
    RECT reach = painter.reach();
    for (int y = std::max<int>(top, reach.top); y < std::min<int>(bottom, reach.bottom) && !painter.spent(); ++y) {
      painter.charge(static_cast<long long>(pts.size()));  // every edge is looked at on every row
      for (auto [x0, x1] : polygon_spans(pts, y, ctx->state.poly_fill_mode))
        painter.brush_span(y, x0, x1, brush, ctx->state.rop2);
    }
  }
  // The outline is closed here; callers need not repeat the first point.
  PenStroke pen(painter, *ctx);
  pen.path(pts, true);
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  auto ctx = dc_get(dc);
  if (!ctx) return FALSE;
  Painter painter(*ctx);
  if (!painter.ready()) return TRUE;
  RECT r = ctx->rect_to_device(RECT{left, top, right, bottom});
  PenStroke pen(painter, *ctx);
  BrushPaint brush(*ctx, ctx->state.brush.get(), painter.format());
  const RECT reach = painter.reach();
  // Rows are cut to the painter's reach up front, so a very tall rectangle does not loop over rows
  // that cannot show.
  const int first_row = std::max<int>(r.top, reach.top), end_row = std::min<int>(r.bottom, reach.bottom);
  if (pen.is_null()) {
    // Without a pen the filled area loses its right column and bottom row.
    for (int y = first_row; y < std::min<int>(end_row, r.bottom - 1) && !painter.spent(); ++y)
      painter.brush_span(y, r.left, r.right - 1, brush, ctx->state.rop2);
    return TRUE;
  }
  int w = pen.width();
  // The fill starts inside the frame. Painting under it would show through with a rop2 that mixes
  // with the destination.
  for (int y = std::max<int>(first_row, r.top + w); y < std::min<int>(end_row, r.bottom - w) && !painter.spent(); ++y)
    painter.brush_span(y, r.left + w, r.right - w, brush, ctx->state.rop2);
  // A thin frame goes through path to get its dashes. The corners use right - 1 and bottom - 1
  // because the rectangle excludes its right and bottom edges.
  if (w == 1) {
    const POINT corners[] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
    pen.path(corners, true);
    return TRUE;
  }
  // A wide frame lies inside the rectangle.
  std::uint32_t v = painter.pixel_of(ctx->state.pen->colour);
  for (int y = first_row; y < end_row && !painter.spent(); ++y) {
    if (y < r.top + w || y >= r.bottom - w) {
      painter.solid_span(y, r.left, r.right, v, ctx->state.rop2);
    } else {
      painter.solid_span(y, r.left, r.left + w, v, ctx->state.rop2);
      painter.solid_span(y, r.right - w, r.right, v, ctx->state.rop2);
    }
  }
  return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  auto ctx = dc_get(dc);
  if (!ctx) return FALSE;
  Painter painter(*ctx);
  if (!painter.ready()) return TRUE;
  RECT r = ctx->rect_to_device(RECT{left, top, right, bottom});
  PenStroke pen(painter, *ctx);
  BrushPaint brush(*ctx, ctx->state.brush.get(), painter.format());
  int w = pen.is_null() ? 0 : pen.width();
  std::uint32_t v = pen.is_null() ? 0 : painter.pixel_of(ctx->state.pen->colour);
  double l = r.left, t = r.top, rr = r.right, b = r.bottom;
  // Without a pen the shape loses one column and one row, as Rectangle does.
  if (pen.is_null()) { rr -= 1; b -= 1; }
  const RECT reach = painter.reach();
  for (int y = std::max<int>(r.top, reach.top); y < std::min<int>(r.bottom, reach.bottom) && !painter.spent(); ++y) {
    auto outer = ellipse_span(l, t, rr, b, y);
    if (!outer) continue;
    // The outline is the ring between this ellipse and one smaller by w on each side. Without a
    // pen both are the same and the row is just filled.
    auto inner = w ? ellipse_span(l + w, t + w, rr - w, b - w, y) : outer;
    if (inner) painter.brush_span(y, inner->first, inner->second, brush, ctx->state.rop2);
    if (!w) continue;
    // Near the top and bottom the row misses the inner ellipse and is pen throughout. For a 10 x
    // 10 ellipse with w = 1, row 0 has no inner span and pixels 3 to 6 are drawn solid.
    if (!inner) {
      painter.solid_span(y, outer->first, outer->second, v, ctx->state.rop2);
    } else {
      painter.solid_span(y, outer->first, inner->first, v, ctx->state.rop2);
      painter.solid_span(y, inner->second, outer->second, v, ctx->state.rop2);
    }
  }
  return TRUE;
}

namespace {

// Shared body of FillRect and FrameRect. It paints in copy mode whatever the DC's rop2 is, and a
// frame is one device pixel thick at any scale.
int fill_with(HDC dc, const RECT* rect, HBRUSH handle, bool frame) {
  auto ctx = dc_get(dc);
  auto brush_object = resolve_brush(handle);
  if (!ctx || !rect || !brush_object) return 0;
  Painter painter(*ctx);
  if (!painter.ready()) return 1;
  RECT r = ctx->rect_to_device(*rect);
  BrushPaint brush(*ctx, brush_object.get(), painter.format());
  const RECT reach = painter.reach();
  for (int y = std::max<int>(r.top, reach.top); y < std::min<int>(r.bottom, reach.bottom) && !painter.spent(); ++y) {
    if (!frame || y == r.top || y == r.bottom - 1) {
      painter.brush_span(y, r.left, r.right, brush, R2_COPYPEN);
    } else {
      painter.brush_span(y, r.left, r.left + 1, brush, R2_COPYPEN);
      painter.brush_span(y, r.right - 1, r.right, brush, R2_COPYPEN);
    }
  }
  return 1;
}

}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) { return fill_with(dc, rect, brush, false); }
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) { return fill_with(dc, rect, brush, true); }

BOOL InvertRect(HDC dc, const RECT* rect) {
  // Checked here because the sizes are computed from rect before PatBlt is called.
  if (!rect) return FALSE;
  return PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  auto ctx = dc_get(dc);
  if (!ctx) return CLR_INVALID;
  Painter painter(*ctx);
  POINT p = ctx->to_device(POINT{x, y});
  // A clipped pixel reports CLR_INVALID, so callers can tell that nothing was written.
  if (!painter.ready() || !painter.clip().contains(p.x, p.y)) return CLR_INVALID;
  std::uint32_t v = painter.pixel_of(colour);
  painter.pixel(p.x, p.y, v, R2_COPYPEN);
  // Returns the colour as the format stores it, which may differ from the one asked for: a 5-6-5
  // surface keeps fewer bits.
  return pixel_to_rgb(painter.format(), v);
}

COLORREF GetPixel(HDC dc, int x, int y) {
  auto ctx = dc_get(dc);
  if (!ctx) return CLR_INVALID;
  Surface s = ctx->surface();
  POINT p = ctx->to_device(POINT{x, y});
  // The clip is tested in device coordinates; the surface origin is added afterwards to index the
  // pixel buffer.
  if (!s.pixels.valid() || !ctx->effective_clip(s).contains(p.x, p.y)) return CLR_INVALID;
  return pixel_to_rgb(*s.pixels.format, s.pixels.get(p.x + s.origin.x, p.y + s.origin.y));
}
