// The panel's whole face (a flat interior inside a rim whose colour and grain run from the
// inner to the outer values) and the shaded bands along a panel's edges.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ctlkit/render_engine.h"
#include "look/int_sqrt.h"
#include "look/lighting.h"
#include "look/work_buffers.h"

namespace ctlkit {

using look::BufferTap;
using look::LightOf;
using look::MakeRect;
using look::Rect;
using look::Surface24;

namespace {

struct RimStep {
  int tilt;
  COLORREF colour;
  int grain;
};

// Here t runs from 0, all outer, to 256, all inner: outer 100 and inner 200 at t = 128 give 150.
int Blend(int outer, int inner, int t) { return outer + ((t * (inner - outer)) >> 8); }

// The rim's slope, colour and grain for k = 0 (inner edge) .. rim (outer edge). A rim of width
// 0 is the inner colour and grain alone.
std::vector<RimStep> RimTable(int rim, int step, COLORREF inner, COLORREF outer, int inner_grain, int outer_grain) {
  std::vector<RimStep> table(static_cast<std::size_t>(rim) + 1);
  // The loop below divides by rim, so width 0 has to leave here.
  if (rim == 0) {
    table[0] = {0, inner, inner_grain};
    return table;
  }
  for (int k = 0; k <= rim; ++k) {
    const int t = (rim * 256 - 256 * k) / rim;
    // The tilt climbs to mid-rim and falls back to 0 at the outer edge. With rim 8 and step 15 it
    // runs 0, 1, 3, 5, 7, 5, 3, 1, 0.
    table[k].tilt = (k < rim / 2 ? step * k : step * (rim - k)) / rim;
    table[k].colour = RGB(static_cast<BYTE>(Blend(GetRValue(outer), GetRValue(inner), t)),
                          static_cast<BYTE>(Blend(GetGValue(outer), GetGValue(inner), t)),
                          static_cast<BYTE>(Blend(GetBValue(outer), GetBValue(inner), t)));
    table[k].grain = Blend(outer_grain, inner_grain, t);
  }
  return table;
}

// One corner offset's rim position and tilt (towards the corner's outside).
struct CornerCell {
  int k;
  int tx;
  int ty;
};

}  // namespace

// Works out one quarter of a rounded corner and one rim table up front, then gives each visible
// pixel a rim step and a tilt, turns the tilt into a light entry and paints it. Returns 1 when
// nothing is visible and 0 after drawing.
HRESULT NorvRenderEngine::DrawPanelFace(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height,
                                        LONG rim, LONG radius, LONG softness, COLORREF innerColour,
                                        COLORREF outerColour, LONG innerGrain, LONG outerGrain, const RECT* clip,
                                        BOOL invert, DWORD bufferId) {
  const Surface24 surface(bih, bits);
  if (!surface.ok()) return E_INVALIDARG;
  const Rect visible = look::VisiblePart(surface, MakeRect(x, y, width, height), clip);
  if (visible.empty()) return 1;
  softness = std::max<LONG>(softness, 1);
  // Capping the radius at half the shorter side keeps opposite corners from overlapping; a
  // negative radius becomes 0.
  const int r = std::max<int>(std::min<LONG>({radius, width >> 1, height >> 1}), 0);
  // The rim cannot be wider than the radius, so a panel with radius 0 has no rim at all. The
  // corner and band logic below relies on w <= r.
  const int w = std::clamp<int>(rim, 0, r);
  const int step = 15 / softness;
  const int s = invert ? -1 : 1;
  const std::vector<RimStep> steps = RimTable(w, step, innerColour, outerColour, innerGrain, outerGrain);
  const RimStep outside{0, outerColour, outerGrain};

  // Offsets i (down) and j (across) from a corner's centre, 0..r each.
  std::vector<CornerCell> corner(static_cast<std::size_t>(r + 1) * (r + 1));
  for (int i = 0; i <= r; ++i) {
    for (int j = 0; j <= r; ++j) {
      CornerCell& cell = corner[static_cast<std::size_t>(i) * (r + 1) + j];
      const int d2 = i * i + j * j;
      // The centre cell, where d2 is 0, is always caught here, so rho is at least 1 in the last
      // branch and can be divided by.
      if ((r - w) * (r - w) - d2 >= 0) {
        cell = {0, 0, 0};
      } else if (r * r - d2 < 0) {
        cell = {-1, 0, 0};  // outside the rounding
      } else {
        const int rho = static_cast<int>(look::IntSqrt64(d2));
        // With r = 10, w = 4, i = 3 and j = 8, d2 is 73, rho is 8 and k is 2. At step 15 the tilt
        // there is 7, split into tx = 7 and ty = 2.
        const int k = std::clamp(rho + w - r, 0, w);
        cell = {k, j * steps[k].tilt / rho, i * steps[k].tilt / rho};
      }
    }
  }

  const BufferTap tap(bufferId);
  const int right_corner = x + width - r;
  const int bottom_corner = y + height - r;
  for (int py = visible.top; py < visible.bottom; ++py) {
    // Rows of the top corners count i from r (outermost) down to 1; bottom ones from 0 up.
    const int down = py < y + r ? -1 : py >= bottom_corner ? 1 : 0;
    // Meaningful only when down is not 0; middle rows never use it. Clipping to the shape keeps it
    // within 0..r, and j likewise, so the corner index stays in the table.
    const int i = down < 0 ? (y + r) - py : py - bottom_corner;
    BYTE* p = surface.pixel(visible.left, py);
    for (int px = visible.left; px < visible.right; ++px, p += 3) {
      if (tap.copying() && tap.CopyTo(p, px, py)) continue;
      const int across = px < x + r ? -1 : px >= right_corner ? 1 : 0;
      const int j = across < 0 ? (x + r) - px : px - right_corner;
      const RimStep* look_step = &steps[0];
      int nx = 0, ny = 0;
      if (down != 0 && across != 0) {
        const CornerCell& cell = corner[static_cast<std::size_t>(i) * (r + 1) + j];
        // Pixels beyond the rounding are still painted, flat and in the outer colour and grain, so
        // the corners do not keep what was in the bitmap.
        if (cell.k < 0) {
          look_step = &outside;
        } else {
          look_step = &steps[cell.k];
          nx = -across * cell.tx;  // towards the centre
          ny = -down * cell.ty;
        }
      } else {
        // Straight rim bands: k from rim at the outer row or column of the top and left edges
        // down to 1, and from 0 at the inner one of the bottom and right edges up to rim - 1.
        const int from_top = py - y, from_left = px - x;
        const int from_bottom = (y + height - 1) - py, from_right = (x + width - 1) - px;
        int k = 0;
        // Because w <= r, a pixel within w of two edges belongs to a corner and was handled above,
        // so the order of these tests does not matter. The interior matches none and keeps k = 0,
        // the inner colour with no tilt.
        if (from_top < w) {
          k = w - from_top;
          ny = steps[k].tilt;
        } else if (from_bottom < w) {
          k = w - 1 - from_bottom;
          ny = -steps[k].tilt;
        } else if (from_left < w) {
          k = w - from_left;
          nx = steps[k].tilt;
        } else if (from_right < w) {
          k = w - 1 - from_right;
          nx = -steps[k].tilt;
        }
        look_step = &steps[k];
      }
      // Entry 528 faces straight out, a row down adds 32 and a column right adds 1. A top band
      // tilt of 7 gives 752, or 304 when inverted.
      const int e = look::ShapeJitter(528 + s * (32 * ny + nx), px, py, x, y, look_step->grain);
      look::PaintLit(p, LightOf(*this, e), look_step->colour);
      tap.Keep(p, px, py);
    }
  }
  return 0;
}

namespace {

// The n fields set how the tilt changes over the band, the h and v fields how much of the existing
// pixel survives: a weight of (start + index * step) * 256 / span, where 256 keeps it whole.
struct BandPlan {
  bool draw = true;
  int columns, rows;
  int n_start, n_step, row_step;
  bool horizontal;
  int h_start, h_step, h_span;
  bool vertical;
  int v_start, v_step, v_span;
};

BandPlan PlanBand(LONG kind, LONG part, BOOL flag, int w, int h) {
  if (kind == 3 && part == 3) return {.draw = false};
  if (kind == 4 && part == 4 && !flag) return {.draw = false};
  // Full width, upper half, fading downwards: with h = 20, row 0 has weight 0 and is all band, and
  // row 5 has 128, an even mix.
  if (kind == 1 && part == 1 && !flag) return {true, w, h / 2, 0, 1, 1, false, 0, 0, 0, true, 0, 1, h / 2};
  // The tilt starts at -15 in the left column and eases towards the middle, with no vertical tilt.
  // Both fades apply and their weights add.
  if (kind == 3 && part == 2) return {true, w / 2, h, -w, 1, 0, true, w, -1, 2 * (w / 2), true, h, -1, 2 * h};
  if (kind == 4 && part == 3 && !flag) return {true, w / 2, h, 0, 0, 1, true, 0, 1, 2 * (w / 2), true, h, -1, 2 * h};
  return {true, w / 2, h, 0, 1, 1, true, 0, 1, w / 2, false, 0, 0, 0};
}

}  // namespace

HRESULT NorvRenderEngine::DrawShadeBand(BITMAPINFOHEADER* bih, BYTE* bits, const RECT* rect, LONG kind, LONG part,
                                        COLORREF colour, LONG grain, BOOL flag, DWORD bufferId) {
  const Surface24 surface(bih, bits);
  if (!surface.ok() || rect == nullptr) return E_INVALIDARG;
  // The band is planned from the clipped size, so a rectangle partly off the bitmap gets a whole
  // band fitted to its visible part.
  const Rect area = Rect{rect->left, rect->top, rect->right, rect->bottom}.intersect(surface.bounds());
  if (area.empty()) return 1;
  const int w = area.right - area.left;
  const int h = area.bottom - area.top;
  const BandPlan plan = PlanBand(kind, part, flag, w, h);
  if (!plan.draw) return 0;
  const BufferTap tap(bufferId);
  for (int row = 0; row < plan.rows; ++row) {
    const int py = area.top + row;
    const int ny = (15 * row * plan.row_step) / h;
    const int v_weight = plan.vertical ? (plan.v_start + row * plan.v_step) * 256 / std::max(plan.v_span, 1) : 0;
    BYTE* p = surface.pixel(area.left, py);
    for (int column = 0; column < plan.columns; ++column, p += 3) {
      const int px = area.left + column;
      if (tap.copying() && tap.CopyTo(p, px, py)) continue;
      const int nx = (15 * (plan.n_start + column * plan.n_step)) / w;
      const int e = 528 + 32 * ny + nx;
      if (e < 1 || e > 1023 || NormalZ(e) == 0) continue;
      // The grain is hashed from the place inside the clipped area, so the pattern moves with the
      // band.
      const look::Light light = LightOf(*this, look::Jitter(e, column, row, grain));
      const int weight =
          v_weight + (plan.horizontal ? (plan.h_start + column * plan.h_step) * 256 / std::max(plan.h_span, 1) : 0);
      const int lit[3] = {light(GetBValue(colour)), light(GetGValue(colour)), light(GetRValue(colour))};
      // The two fades together can pass 256, which makes the lit share negative: weight 384 over a
      // pixel of 100 with lit 200 gives 50. The clamp keeps such sums within a byte.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>(std::clamp((weight * p[c] + lit[c] * (256 - weight)) >> 8, 0, 255));
      tap.Keep(p, px, py);
    }
  }
  return 0;
}

}  // namespace ctlkit
