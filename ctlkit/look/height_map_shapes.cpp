// The relief shapes: ellipses (bulb, rosette, ring), a roll, straight and round bevels and band
// bevels. Each draws into a canvas over its whole rectangle, so clipping never moves a slope.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ctlkit/height_map.h"
#include "look/int_sqrt.h"
#include "look/shape_canvas.h"

namespace ctlkit {
namespace {

using look::IntSqrt64;
using i64 = std::int64_t;

i64 Sign(i64 v) { return v < 0 ? -1 : 1; }

// Runs draw(canvas) over the rectangle; 1 when it misses the map.
template <class Draw>
HRESULT DrawShape(NorvHeightMap& map, LONG x, LONG y, LONG w, LONG h, Draw&& draw) {
  // The canvas is a working copy: drawing goes there, and commit brings the result to the map in
  // one go.
  ShapeCanvas canvas(map, x, y, w, h);
  if (!canvas.ok()) return 1;
  draw(canvas);
  canvas.commit();
  return 0;
}

// The ellipse equation multiplied out to avoid division; the outline itself counts as inside. With
// a = 4 and b = 2, the point (4, 0) gives exactly 0.
bool InsideEllipse(i64 dx, i64 dy, i64 a, i64 b) { return (b * b - dy * dy) * a * a - dx * dx * b * b >= 0; }

// The column part of a cell with its row tilt taken away; nothing for an empty cell.
i64 ColumnPart(int cell) { return cell == 0 ? 0 : (cell & 31) + 512; }

// Runs visit(canvas, px, py, dx, dy) over every cell of the rectangle, (dx, dy) being its
// offset from the centre (x + w / 2, y + h / 2); 1 when the rectangle misses the map.
template <class Visit>
HRESULT DrawAroundCentre(NorvHeightMap& map, LONG x, LONG y, LONG w, LONG h, Visit&& visit) {
  // Widened before adding, so a rectangle near the end of the LONG range does not overflow.
  const i64 cx = i64{x} + w / 2;
  const i64 cy = i64{y} + h / 2;
  return DrawShape(map, x, y, w, h, [&](ShapeCanvas& c) {
    for (i64 py = y; py < i64{y} + h; ++py) {
      for (i64 px = x; px < i64{x} + w; ++px) visit(c, px, py, px - cx, py - cy);
    }
  });
}

}  // namespace

HRESULT NorvHeightMap::AddBulb(LONG x, LONG y, LONG w, LONG h) {
  const i64 a = (w >> 1) - 1;
  const i64 b = (h >> 1) - 1;
  if (a <= 0 || b <= 0) return 1;
  return DrawAroundCentre(*this, x, y, w, h, [&](ShapeCanvas& c, i64 px, i64 py, i64 dx, i64 dy) {
    if (!InsideEllipse(dx, dy, a, b)) return;
    // Scales the offset to -15..15, rounding halves away from zero on both sides, so the bulb is
    // symmetric: with a = 10, dx = 5 gives 80 / 10 = 8 and dx = -5 gives -8. Adding 16 keeps both
    // parts in 1..31, so the column cannot spill into the row.
    const i64 ny = (15 * dy + Sign(dy) * (b / 2)) / b;
    const i64 nx = (15 * dx + Sign(dx) * (a / 2)) / a;
    c.put(px, py, 32 * (ny + 16) + (nx + 16));
  });
}

HRESULT NorvHeightMap::AddRoll(LONG x, LONG y, LONG w, LONG h) {
  const i64 half = (h >> 1) - 1;
  if (half <= 0) return 1;
  return DrawShape(*this, x, y, w, h, [&](ShapeCanvas& c) {
    for (i64 py = y; py < i64{y} + h; ++py) {
      // Only the row tilt varies. For h = 20, half is 9: row 0 gets 48, row 9 the level 528 and
      // row 18 gets 1008.
      const i64 entry = 528 + 32 * ((15 * (py - (y + half))) / half);
      for (i64 px = x; px < i64{x} + w; ++px) c.put(px, py, entry);
    }
  });
}

HRESULT NorvHeightMap::AddChamfer(LONG x, LONG y, LONG w, LONG h, LONG edge) {
  const i64 e = edge;
  // q divides the slopes below, so an edge of 1 or less is refused.
  const i64 q = e - 1;
  if (q <= 0) return 1;
  const i64 half = e / 2;
  // Tilt across the left and right edges. For e = 4 the left columns get -15, -10, -5, 0 and the
  // right ones 4, 8, 11, 15. Where the edges overlap in a narrow rectangle, the left one wins.
  auto column_tilt = [&](i64 px) -> i64 {
    if (px < x + e) return -(half + 15 * (e - 1 - (px - x))) / q;
    if (px >= i64{x} + w - e) return (half + 15 * (px - (i64{x} + w - e) + 1)) / e;
    return 0;
  };
  return DrawShape(*this, x, y, w, h, [&](ShapeCanvas& c) {
    auto band_row = [&](i64 py, i64 row_tilt) {
      for (i64 px = x; px < i64{x} + w; ++px) {
        const i64 entry = 528 + 32 * row_tilt + column_tilt(px);
        if (entry >= 1 && entry <= 1023) c.put(px, py, entry);
      }
    };
    for (i64 t = 0; t < e; ++t) band_row(y + t, -(half + 15 * (e - 1 - t)) / q);
    for (i64 b = 0; b < e; ++b) band_row(i64{y} + h - e + b, (half + 15 * b) / q);
    for (i64 py = y + e; py < i64{y} + h - e; ++py) {
      // The sides continue the last row of the top band, so that band must be drawn first.
      // ColumnPart puts the row back to level, since that row can still be tilted: for e = 2 its
      // row tilt is -1.
      for (i64 px = x; px < i64{x} + w; ++px) c.put(px, py, ColumnPart(c.get(px, y + e - 1)));
    }
  });
}

// Round insets (sign -1) and raised faces (sign 1): rounded corners with a linear inner part
// and a radial outer part, straight edges copied from the corners' inner columns.
HRESULT NorvHeightMap::AddRoundCorners(LONG x, LONG y, LONG w, LONG h, LONG radius, LONG softness, int sign) {
  const i64 r = radius;
  if (r < 1) return 1;
  // Whole division: softness 1 gives 15 and 2 gives 7, while anything above 15 gives 0 and a level
  // shape.
  const i64 step = 15 / std::max<i64>(softness, 1);
  return DrawShape(*this, x, y, w, h, [&](ShapeCanvas& c) {
    const i64 right = i64{x} + w - r;
    const i64 bottom = i64{y} + h - r;
    for (i64 k = 0; k < r; ++k) {
      // k counts rows and j columns outward from the corner centres; reach is the quarter circle's
      // width in row k.
      const i64 reach = IntSqrt64(r * r - k * k);
      for (i64 j = 0; j <= reach; ++j) {
        i64 ty, tx;
        // The tilt grows up to half the radius and then falls to 0 at the rim, where (kr, jr) is
        // the point projected onto the rim. For r = 8, step 15 and j = 0, the rows k = 2, 4, 6 get
        // 3, 7, 3.
        if (k * k + j * j < r * r / 4) {
          ty = step * k / r;
          tx = step * j / r;
        } else {
          const i64 rho = IntSqrt64(k * k + j * j);
          // rho is 0 here only for radius 1, where r * r / 4 is 0 and the centre misses the linear
          // part.
          const i64 kr = rho != 0 ? k * r / rho : r;
          const i64 jr = rho != 0 ? j * r / rho : r;
          ty = (kr - k) * step / r;
          tx = (jr - j) * step / r;
        }
        ty *= sign;
        tx *= sign;
        // One quarter is computed and mirrored into the other corners by changing the signs of the
        // two tilts.
        c.put(x + r - j, y + r - k, 528 - 32 * ty - tx);
        c.put(right + j, y + r - k, 528 - 32 * ty + tx);
        c.put(x + r - j, bottom + k, 528 + 32 * ty - tx);
        c.put(right + j, bottom + k, 528 + 32 * ty + tx);
      }
      if (r < w - r) {
        for (const i64 row : {i64{y} + r - k, bottom + k}) {
          const int source = c.get(x + r - 1, row);
          // Keeps the row tilt of the column beside the gap, which this pass has just drawn, and
          // levels the column tilt to 16.
          const i64 entry = (source & ~31) | 16;
          if (source == 0) continue;
          for (i64 px = x + r; px < right; ++px) c.put(px, row, entry);
        }
      }
    }
    // Needs the corners finished: the sides repeat the column tilts of row y + r - 1 with the row
    // tilt levelled.
    for (i64 py = y + r; py < bottom; ++py) {
      for (i64 px = x; px < i64{x} + w; ++px) c.put(px, py, ColumnPart(c.get(px, y + r - 1)));
    }
  });
}

HRESULT NorvHeightMap::AddRoundInset(LONG x, LONG y, LONG w, LONG h, LONG radius, LONG softness) {
  return AddRoundCorners(x, y, w, h, radius, softness, -1);
}

HRESULT NorvHeightMap::AddRoundRaised(LONG x, LONG y, LONG w, LONG h, LONG radius, LONG softness) {
  return AddRoundCorners(x, y, w, h, radius, softness, 1);
}

HRESULT NorvHeightMap::AddRoundRidge(LONG x, LONG y, LONG w, LONG h, LONG radius, LONG softness) {
  const i64 r = radius;
  // r - 1 is a divisor further down, so a radius of 1 is refused too.
  if (r - 1 <= 0) return 1;
  const i64 s2 = 2 * std::max<i64>(softness, 1);
  // With softness 1 this is 7; from softness 8 on it is 0 and the corners come out level.
  const i64 step = 15 / s2;
  return DrawShape(*this, x, y, w, h, [&](ShapeCanvas& c) {
    const i64 right = i64{x} + w - r;
    const i64 bottom = i64{y} + h - r;
    for (i64 k = 0; k < r; ++k) {
      const i64 reach = IntSqrt64(r * r - k * k);
      for (i64 j = 0; j <= reach; ++j) {
        const i64 rho = IntSqrt64(k * k + j * j);
        // At the centre both projections fall back to r, which gives the full step instead of a
        // division by zero. Unlike AddRoundCorners, there is no linear inner part, so the tilt is
        // strongest near the centre.
        const i64 kr = rho != 0 ? k * r / rho : r;
        const i64 jr = rho != 0 ? j * r / rho : r;
        const i64 ty = (kr - k) * step / r;
        const i64 tx = (jr - j) * step / r;
        c.put(x + r - j, y + r - k, 528 + 32 * ty + tx);
        c.put(right + j, y + r - k, 528 + 32 * ty - tx);
        c.put(x + r - j, bottom + k, 528 - 32 * ty + tx);
        c.put(right + j, bottom + k, 528 - 32 * ty - tx);
      }
      if (r < w - r) {
        // The straight edges get their own profile, turning at half the radius. For r = 8 and
        // softness 1, the top entries at k = 0, 4, 7 are 496, 624, 528 and the bottom ones 560,
        // 464, 528.
        const i64 d = std::abs(k - r / 2) * 15;
        const i64 top_entry = ((7 / s2) - (d / (r - 1)) / s2 + 16) * 32 + 16;
        const i64 bottom_entry = ((d / r) / s2 - 7 / s2 + 17) * 32 + 16;
        for (i64 px = x + r; px < right; ++px) {
          c.put(px, y + r - k, top_entry);
          c.put(px, bottom + k, bottom_entry);
        }
      }
    }
    for (i64 py = y + r; py < bottom; ++py) {
      // Copies the whole entry, row tilt included, unlike the sides in AddRoundCorners.
      for (i64 px = x; px < i64{x} + w; ++px) c.put(px, py, c.get(px, y + r - 1));
    }
  });
}

HRESULT NorvHeightMap::AddRosette(LONG x, LONG y, LONG w, LONG h, LONG lobes, LONG depth) {
  // Holds back room for the lobes, which reach depth / 10 beyond the mean outline. For w = 100 and
  // depth 50, a is 44 and the outline swings between about 39 and 49.
  const i64 k = depth / 10;
  const i64 a = (w >> 1) - k - 1;
  const i64 b = (h >> 1) - k - 1;
  if (a <= 0 || b <= 0) return 1;
  return DrawAroundCentre(*this, x, y, w, h, [&](ShapeCanvas& c, i64 px, i64 py, i64 dx, i64 dy) {
    const i64 rho = IntSqrt64(dx * dx + dy * dy);
    if (rho < 1) {
      c.put(px, py, 528);
      return;
    }
    const auto wobble = static_cast<i64>(std::cos(lobes * std::atan2(double(dy), double(dx))) * depth * -0.1);
    // The mean radius in this direction, less the wobble. The minus sign in wobble puts a lobe tip
    // at angle 0.
    const i64 outline = IntSqrt64((a * dx) * (a * dx) + (b * dy) * (b * dy)) / rho - wobble;
    // rho is at least 1 here, so this also turns away an outline of 0 or less before it is used as
    // a divisor.
    if (outline < rho) return;
    c.put(px, py, 528 + 32 * ((15 * dy + outline / 2) / outline) + (15 * dx + outline / 2) / outline);
  });
}

HRESULT NorvHeightMap::AddRing(LONG x, LONG y, LONG w, LONG h, LONG rim) {
  const i64 a = (w >> 1) - 1;
  const i64 b = (h >> 1) - 1;
  if (a <= 0 || b <= 0 || rim <= 0) return 1;
  // A wide rim can make these 0 or negative; then only the centre cell is levelled and the slope
  // fills the rest.
  const i64 ia = a - rim;
  const i64 ib = b - rim;
  return DrawAroundCentre(*this, x, y, w, h, [&](ShapeCanvas& c, i64 px, i64 py, i64 dx, i64 dy) {
    if (!InsideEllipse(dx, dy, a, b)) return;
    const i64 rho = IntSqrt64(dx * dx + dy * dy);
    if ((ia > 0 && ib > 0 && InsideEllipse(dx, dy, ia, ib)) || rho == 0) {
      c.put(px, py, 528);
      return;
    }
    // The tilt points against the offset, steepest at the inner edge and 0 at the outer. For a = b
    // = 20 and rim 5, straight below the centre, dy = 16 gives 3 - 15 = -12 and dy = 20 gives 15 -
    // 15 = 0.
    const i64 ny = ((rho - ib) * 15 * dy / rim) / rho - (15 * dy) / rho;
    const i64 nx = ((rho - ia) * 15 * dx / rim) / rho - (15 * dx) / rho;
    const i64 entry = 528 + 32 * ny + nx;
    // In a stretched ellipse rho - ib can exceed rim, which may push the entry out of range; such
    // a cell keeps its old value.
    if (entry >= 1 && entry <= 1023) c.put(px, py, entry);
  });
}

HRESULT NorvHeightMap::AddBandBevel(LONG x, LONG y, LONG w, LONG h, LONG edge, LONG softness) {
  const i64 e = edge;
  if (e - 1 <= 0) return 1;
  const i64 s = std::max<i64>(softness, 1);
  return DrawShape(*this, x, y, w, h, [&](ShapeCanvas& c) {
    auto fill_row = [&](i64 py, i64 entry) {
      for (i64 px = x; px < i64{x} + w; ++px) c.put(px, py, entry);
    };
    for (i64 k = 0; k < e; ++k) {
      // The column part stays 16, so only top and bottom slope. For e = 4 and softness 1, going
      // outward, the top rows get 528, 368, 208, 48 and the bottom rows 560, 656, 784, 912. A
      // higher softness divides the tilt.
      fill_row(y + e - k, (16 - (15 * k / (e - 1)) / s) * 32 + 16);
      fill_row(i64{y} + h - e + k, ((15 * k / e) / s + 17) * 32 + 16);
    }
    for (i64 py = y + e; py < i64{y} + h - e; ++py) fill_row(py, 528);
  });
}

}  // namespace ctlkit
