// Shapes the engine lights in a colour: relief maps, bulbs and dents, round bevels and
// chamfered edge frames.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ctlkit/render_engine.h"
#include "look/lighting.h"

namespace ctlkit {

using look::Light;
using look::LightOf;
using look::MakeRect;
using look::PaintLit;
using look::Rect;
using look::Surface24;

namespace {

// Calls visit(pixel, entry) for each pixel under the visible part of a relief map placed at
// (x, y); 1 when nothing of it is visible.
template <class Visit>
HRESULT ForEachReliefPixel(const Surface24& surface, const NorvHeightMap& relief, LONG x, LONG y, Visit&& visit) {
  if (relief.cells() == nullptr) return 1;
  // Clipping first keeps both loops inside the bitmap. Map cells still count from the unclipped
  // origin: a map placed at x = -4 starts at pixel column 0 with its own column 4.
  const Rect visible = MakeRect(x, y, relief.width(), relief.height()).intersect(surface.bounds());
  if (visible.empty()) return 1;
  for (int py = visible.top; py < visible.bottom; ++py) {
    BYTE* p = surface.pixel(visible.left, py);
    for (int px = visible.left; px < visible.right; ++px, p += 3) visit(p, relief.at(px - x, py - y));
  }
  return 0;
}

}  // namespace

HRESULT NorvRenderEngine::DrawRelief(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, INorvHeightMap* map,
                                     COLORREF colour) {
  const Surface24 surface(bih, bits);
  const NorvHeightMap* relief = NorvHeightMap::FromInterface(map);
  if (!surface.ok() || relief == nullptr) return 1;
  return ForEachReliefPixel(surface, *relief, x, y, [&](BYTE* p, int e) {
    // An entry with NormalZ 0 counts as outside the shape, so the bitmap keeps its pixel there.
    if (NormalZ(e) != 0) PaintLit(p, LightOf(*this, e), colour);
  });
}

HRESULT NorvRenderEngine::ShadeRelief(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, INorvHeightMap* map,
                                      BOOL clearOutside) {
  const Surface24 surface(bih, bits);
  const NorvHeightMap* relief = NorvHeightMap::FromInterface(map);
  if (!surface.ok() || relief == nullptr) return E_INVALIDARG;
  return ForEachReliefPixel(surface, *relief, x, y, [&](BYTE* p, int e) {
    if (NormalZ(e) != 0) {
      look::ShadeLit(p, LightOf(*this, e));
    } else if (clearOutside) {
      // Only pixels under the map's own rectangle are blackened; the rest of the bitmap is not
      // visited.
      p[0] = p[1] = p[2] = 0;
    }
  });
}

// Scales each pixel's offset from the centre to a slope of -15 to 15 per axis; dent reverses both
// slopes.
HRESULT NorvRenderEngine::DrawEllipse(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height,
                                      COLORREF colour, bool dent) {
  const Surface24 surface(bih, bits);
  if (!surface.ok()) return 1;
  // The half axes are one less than half the size: width 20 gives a = 9 about column x + 10, so x
  // + 1 to x + 19 are painted. A side under 4 is refused, which also keeps the divisions below
  // from zero.
  const std::int64_t a = (width >> 1) - 1;
  const std::int64_t b = (height >> 1) - 1;
  if (a <= 0 || b <= 0) return 1;
  const Rect visible = MakeRect(x, y, width, height).intersect(surface.bounds());
  if (visible.empty()) return 1;
  const std::int64_t cx = std::int64_t{x} + width / 2;
  const std::int64_t cy = std::int64_t{y} + height / 2;
  auto sign = [](std::int64_t v) -> std::int64_t { return v < 0 ? -1 : 1; };
  for (int py = visible.top; py < visible.bottom; ++py) {
    const std::int64_t dy = py - cy;
    BYTE* p = surface.pixel(visible.left, py);
    for (int px = visible.left; px < visible.right; ++px, p += 3) {
      const std::int64_t dx = px - cx;
      // The ellipse test dx²/a² + dy²/b² <= 1, multiplied out so that no integer division loses
      // precision.
      if ((b * b - dy * dy) * a * a - dx * dx * b * b < 0) continue;
      // Rounds to nearest; sign is needed because integer division truncates towards zero. With b
      // = 9, dy = 4 gives 64 / 9 = 7 and dy = -4 gives -7, so both halves match.
      const std::int64_t ny = (15 * dy + sign(dy) * (b / 2)) / b;
      const std::int64_t nx = (15 * dx + sign(dx) * (a / 2)) / a;
      // An entry is 32 times the row slope plus the column slope, each raised by 16. For nx = 7
      // and ny = 0 a bulb gets 535 and a dent 521, either side of the flat 528.
      const auto e = static_cast<int>(dent ? 32 * (16 - ny) + (16 - nx) : 32 * (ny + 16) + (nx + 16));
      if (NormalZ(e) != 0) PaintLit(p, LightOf(*this, e), colour);
    }
  }
  return 0;
}

HRESULT NorvRenderEngine::DrawBulb(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height,
                                   COLORREF colour) {
  return DrawEllipse(bih, bits, x, y, width, height, colour, false);
}

HRESULT NorvRenderEngine::DrawDent(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height,
                                   COLORREF colour) {
  return DrawEllipse(bih, bits, x, y, width, height, colour, true);
}

namespace {

// The round bevel's slope profile across 2r pixels, as entry parts (16 flat).
std::vector<int> BevelProfile(int r, LONG width, LONG height, int softness) {
  std::vector<int> a(static_cast<std::size_t>(2 * r));
  if (width == height || 2 * r >= std::min(width, height)) {
    // One ramp runs through both bands when they meet or the shape is square: r = 4 starts at -15,
    // has -2 and 2 in the middle and ends at 15.
    for (int i = 0; i < 2 * r; ++i) a[i] = (30 * i - 30 * r + 15) / (2 * r - 1);
    // From r = 9 both middle entries truncate to 0; if the next one is higher, the second becomes
    // 1 so the ramp keeps climbing. The r >= 2 test keeps a[r + 1] inside the vector.
    if (r >= 2 && a[r] == a[r - 1] && a[r + 1] > a[r]) ++a[r];
  } else {
    for (int i = 0; i < r; ++i) {
      // Here a straight part separates the bands, so each flattens towards it: r = 4 gives -15,
      // -12, -8, -4 and then 4, 8, 12, 15.
      a[i] = 15 * i / r - 15;
      a[2 * r - 1 - i] = 15 - 15 * i / r;
    }
  }
  // Softness divides the slope before 16 is added, so flat stays 16: a slope of 15 with softness 2
  // becomes 7 + 16 = 23.
  for (int& v : a) v = (v > -17 && v < 17) ? v / softness + 16 : 16;
  return a;
}

// How far (squared) each corner row reaches towards the corner.
std::vector<int> CornerWidths(int r) {
  if (r == 5) return {1, 9, 16, 16, 25};
  std::vector<int> b(static_cast<std::size_t>(r));
  // Row 0 is the outermost. r = 4 gives 4, 11, 16, 19, and since callers compare dx * dx with
  // these, the rows paint 2, 3, 4 and 4 corner columns.
  for (int i = 0; i < r; ++i) b[i] = r * (r + 1) - (r - i) * (r - i);
  return b;
}

}  // namespace

HRESULT NorvRenderEngine::DrawRoundBevelWith(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width,
                                             LONG height, COLORREF colour, LONG radius, LONG softness, LONG grain,
                                             const RECT* clip) {
  const Surface24 surface(bih, bits);
  if (!surface.ok()) return E_INVALIDARG;
  const Rect visible = look::VisiblePart(surface, MakeRect(x, y, width, height), clip);
  if (visible.empty()) return 1;
  // BevelProfile divides by softness, so it must be at least 1.
  softness = std::max<LONG>(softness, 1);
  // Half the shorter side, rounded up, lets an odd side be all bevel: side 5 allows r = 3, and the
  // shared middle line goes to the left or top, which are tested first.
  const int r = std::clamp<int>(radius, 0, (std::min(width, height) + 1) / 2);
  const std::vector<int> profile = BevelProfile(r, width, height, softness);
  const std::vector<int> corner = CornerWidths(r);
  const int right_part = x + width - r;    // first column of the right part
  // Subtracting this from a right-part column gives profile indexes r to 2r - 1, the far half.
  const int right_profile = x + width - 2 * r;
  const int bottom_band = y + height - r;  // first row of the bottom band
  for (int py = visible.top; py < visible.bottom; ++py) {
    const bool top = py < y + r;
    const bool bottom = !top && py >= bottom_band;
    const int row_term = top ? profile[py - y] : bottom ? profile[py - (y + height - 2 * r)] : 16;
    // Counts in from the nearer outer edge. It indexes corner only in the top and bottom bands,
    // where it is below r.
    const int corner_row = top ? py - y : (y + height - 1) - py;
    BYTE* p = surface.pixel(visible.left, py);
    for (int px = visible.left; px < visible.right; ++px, p += 3) {
      const bool left = px < x + r;
      const bool right = !left && px >= right_part;
      int e;
      if (top || bottom) {
        if (left) {
          const int dx = x + r - px;
          if (dx * dx > corner[corner_row]) continue;
          e = profile[px - x] + 32 * row_term;
        } else if (right) {
          const int dx = px - right_part + 1;
          if (dx * dx > corner[corner_row]) continue;
          e = profile[px - right_profile] + 32 * row_term;
        } else {
          e = 32 * row_term + 16;
        }
      } else {
        e = left ? profile[px - x] + 512 : right ? profile[px - right_profile] + 512 : 528;
      }
      e = look::ShapeJitter(e, px, py, x, y, grain);
      PaintLit(p, LightOf(*this, e), colour);
    }
  }
  return 0;
}

HRESULT NorvRenderEngine::DrawRoundBevel(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height,
                                         COLORREF colour, LONG radius, LONG softness, const RECT* clip) {
  return DrawRoundBevelWith(bih, bits, x, y, width, height, colour, radius, softness, 0, clip);
}

HRESULT NorvRenderEngine::DrawRoundBevelTextured(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width,
                                                 LONG height, COLORREF colour, LONG radius, LONG grain,
                                                 const RECT* clip, LONG) {
  return DrawRoundBevelWith(bih, bits, x, y, width, height, colour, radius, 1, grain, clip);
}

HRESULT NorvRenderEngine::DrawEdgeFrame(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height,
                                        COLORREF colour, LONG edge, LONG grain, const RECT* clip) {
  const Surface24 surface(bih, bits);
  if (!surface.ok()) return E_INVALIDARG;
  const Rect visible = look::VisiblePart(surface, MakeRect(x, y, width, height), clip);
  if (visible.empty()) return 1;
  // Opposite edges cannot overlap. An edge of 0 or less paints nothing and still returns 0.
  const int r = std::min<LONG>({edge, width / 2, height / 2});
  const int q = std::max(r - 1, 1);
  for (int py = visible.top; py < visible.bottom; ++py) {
    const bool top = py < y + r;
    const bool bottom = !top && py >= y + height - r;
    // The slope steepens outwards from the band's inner line: with r = 5, q is 4 and the bottom
    // rows get 0, 3, 7, 11 and 15.
    const int ny = top ? (15 * (py - (y + r))) / q : bottom ? (15 * (py - (y + height - r))) / q : 0;
    BYTE* p = surface.pixel(visible.left, py);
    for (int px = visible.left; px < visible.right; ++px, p += 3) {
      const bool left = px < x + r;
      const bool right = !left && px >= x + width - r;
      if (!top && !bottom && !left && !right) continue;  // the interior stays as it is
      const int nx = left ? (15 * (px - (x + r))) / q : right ? (15 * (px - (x + width - r))) / q : 0;
      const auto e = static_cast<std::int16_t>(528 + 32 * ny + nx);
      // The range test stands first so that NormalZ is asked only about entries 1 to 1023.
      if (e < 1 || e > 1023 || NormalZ(e) == 0) continue;
      PaintLit(p, LightOf(*this, look::ShapeJitter(e, px, py, x, y, grain)), colour);
    }
  }
  return 0;
}

}  // namespace ctlkit
