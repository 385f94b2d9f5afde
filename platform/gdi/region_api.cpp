// Region objects and the clip region of DCs.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "gdi/blit.h"

using namespace norv::gdi;

namespace {

// The region is moved into its object before make_handle runs, so a handle refers to a finished
// region from the start.
HRGN make_region(Region region) {
  auto object = std::make_shared<RegionObject>();
  object->region = std::move(region);
  return make_handle<HRGN>(std::move(object));
}

// Orders the corners so that left <= right and top <= bottom. Region's constructor turns an
// inverted rectangle into an empty region, so corners given as (10, 10, 0, 0) have to pass through
// here to become 0..10 in both directions. Equal coordinates stay equal and still give an empty
// region.
RECT normalised(int left, int top, int right, int bottom) {
  return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// Rows of a shape given by a span function, as one region.
template <class F>
Region region_from_rows(int top, int bottom, F&& span_at) {
  std::vector<RECT> rows;
  for (int y = top; y < bottom; ++y) {
    auto [x0, x1] = span_at(y);
    // An empty span such as {0, 0} adds no rectangle, which is how a span function leaves a row
    // out.
    if (x0 < x1) rows.push_back(RECT{x0, y, x1, y + 1});
  }
  // The rows are one pixel high here; the canonical form merges neighbours with equal spans into
  // taller bands.
  return Region::from_rects(rows);
}

std::pair<int, int> ellipse_row(double l, double t, double r, double b, int y) {
  double rx = (r - l) / 2, ry = (b - t) / 2;
  // A flat box has no interior, and a zero ry must not reach the division below.
  if (rx <= 0 || ry <= 0) return {0, 0};
  double d = (y + 0.5 - (t + b) / 2) / ry;
  // Beyond the poles the square root would get a negative argument.
  if (d <= -1 || d >= 1) return {0, 0};
  double half = rx * std::sqrt(1 - d * d);
  double cx = (l + r) / 2;
  return {static_cast<int>(std::lround(cx - half)), static_cast<int>(std::lround(cx + half))};
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return make_region(Region(normalised(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  RECT r = normalised(left, top, right, bottom);
  return make_region(region_from_rows(r.top, r.bottom, [&](int y) {
    return ellipse_row(r.left, r.top, r.right, r.bottom, y);
  }));
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  RECT r = normalised(left, top, right, bottom);
  // The corner ellipse may not exceed the rectangle; at the limit the two corners of a side meet
  // and the shape becomes a full ellipse.
  int cw = std::min<int>(std::abs(width), r.right - r.left);
  int ch = std::min<int>(std::abs(height), r.bottom - r.top);
  // A corner ellipse less than two pixels wide or high rounds nothing off, so the plain rectangle
  // is used.
  if (cw < 2 || ch < 2) return make_region(Region(r));
  // Corners are quarters of a cw x ch ellipse; rows between them are full width.
  return make_region(region_from_rows(r.top, r.bottom, [&](int y) -> std::pair<int, int> {
    int half_h = ch / 2;
    int ey;
    // Maps y to a row of the corner ellipse: top rows count from its top, bottom rows from its
    // end. With top 0, bottom 20 and ch 6, row 1 becomes ellipse row 1 and row 17 becomes 17 - (20
    // - 6) = 3, the first row of the lower half.
    if (y < r.top + half_h) ey = y - r.top;
    else if (y >= r.bottom - half_h) ey = y - (r.bottom - ch);
    else return {r.left, r.right};
    auto [x0, x1] = ellipse_row(0, 0, cw, ch, ey);
    if (x0 >= x1) return {0, 0};
    // The ellipse starts at x = 0, so its left edge is the amount to cut from both sides. A 6 x 6
    // corner has x0 = 1 in its top row, which shortens that row by one pixel at either end.
    int inset = x0;
    return {r.left + inset, r.right - inset};
  }));
}

HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data) {
  if (!data || count < sizeof(RGNDATAHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const RGNDATAHEADER& h = data->rdh;
  // The product is formed in 64 bits because nCount comes from the caller and could wrap a 32-bit
  // multiplication, letting a huge count pass as a small one.
  if (h.dwSize < sizeof(RGNDATAHEADER) || h.iType != RDH_RECTANGLES ||
      static_cast<std::uint64_t>(h.nCount) * sizeof(RECT) > count - h.dwSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<RECT> rects(h.nCount);
  if (h.nCount > 0) {
    // The rectangles start dwSize bytes into the data, which may be more than
    // sizeof(RGNDATAHEADER).
    std::memcpy(rects.data(), reinterpret_cast<const BYTE*>(data) + h.dwSize, h.nCount * sizeof(RECT));
  }
  if (xform) {
    // Scaling and moving keep rectangles rectangles; a rotation or shear is refused.
    if (xform->eM12 != 0 || xform->eM21 != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    for (RECT& r : rects) {
      auto fx = [&](LONG x) { return static_cast<LONG>(std::lround(x * xform->eM11 + xform->eDx)); };
      auto fy = [&](LONG y) { return static_cast<LONG>(std::lround(y * xform->eM22 + xform->eDy)); };
      // A negative scale mirrors the rectangle and swaps its edges; without reordering, from_rects
      // would skip it as empty.
      r = normalised(fx(r.left), fy(r.top), fx(r.right), fy(r.bottom));
    }
  }
  return make_region(Region::from_rects(rects));
}

BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
  auto rgn = object_get<RegionObject>(handle);
  if (!rgn) return FALSE;
  // The region is replaced inside the existing object, so the handle keeps its value.
  rgn->region = Region(normalised(left, top, right, bottom));
  return TRUE;
}

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
  auto out = object_get<RegionObject>(dst);
  auto a = object_get<RegionObject>(src1);
  // The range test relies on the mode constants running without gaps from RGN_AND (1) to RGN_COPY
  // (5).
  if (!out || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // A copy reads src1 alone, so src2 is looked up later and may be null here.
  if (mode == RGN_COPY) {
    out->region = a->region;
    return out->region.complexity();
  }
  auto b = object_get<RegionObject>(src2);
  if (!b) return ERROR;
  // combine returns a new region that is assigned afterwards, so dst may be the same handle as
  // src1 or src2.
  out->region = Region::combine(a->region, b->region, mode);
  return out->region.complexity();
}

int OffsetRgn(HRGN handle, int x, int y) {
  auto rgn = object_get<RegionObject>(handle);
  if (!rgn) return ERROR;
  rgn->region.offset(x, y);
  return rgn->region.complexity();
}

BOOL PtInRegion(HRGN handle, int x, int y) {
  auto rgn = object_get<RegionObject>(handle);
  return rgn && rgn->region.contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN handle, const RECT* rect) {
  auto rgn = object_get<RegionObject>(handle);
  if (!rgn || !rect) return FALSE;
  return rgn->region.intersects(normalised(rect->left, rect->top, rect->right, rect->bottom)) ? TRUE : FALSE;
}

int GetRgnBox(HRGN handle, LPRECT box) {
  auto rgn = object_get<RegionObject>(handle);
  if (!rgn || !box) return ERROR;
  *box = rgn->region.bounds();
  return rgn->region.complexity();
}

DWORD GetRegionData(HRGN handle, DWORD size, LPRGNDATA data) {
  auto rgn = object_get<RegionObject>(handle);
  if (!rgn) return 0;
  const auto& rects = rgn->region.rects();
  DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  // A null buffer asks for the size, which depends on the number of rectangles; callers query
  // first, allocate, then call again.
  if (!data) return needed;
  if (size < needed) {
    SetLastError(ERROR_MORE_DATA);
    return 0;
  }
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(rects.size());
  data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  data->rdh.rcBound = rgn->region.bounds();
  std::memcpy(reinterpret_cast<BYTE*>(data) + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
  return needed;
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto ra = object_get<RegionObject>(a);
  auto rb = object_get<RegionObject>(b);
  if (!ra || !rb) return ERROR;
  return ra->region == rb->region ? TRUE : FALSE;
}

namespace {

// A region given in logical coordinates moved to device coordinates (origins only).
Region to_device(const DeviceContext& dc, Region region) {
  // Mapping the logical origin yields the distance to move by. Sizes are not scaled.
  POINT o = dc.to_device(POINT{0, 0});
  region.offset(o.x, o.y);
  return region;
}

// Shared painting for the region calls. DSTINVERT ignores brush_object, which may then be null;
// other rop values paint the brush in copy mode, whatever the DC's rop2 is.
BOOL paint_region(HDC dc, HRGN handle, const Brush* brush_object, DWORD rop) {
  auto ctx = dc_get(dc);
  auto rgn = object_get<RegionObject>(handle);
  if (!ctx || !rgn) return FALSE;
  Region device = to_device(*ctx, rgn->region);
  Painter painter(*ctx);
  // Having nothing to draw on counts as success; FALSE is kept for bad handles.
  if (!painter.ready()) return TRUE;
  if (rop == DSTINVERT) {
    // XOR with the full set of colour bits flips them, so inverting the same region twice restores
    // the pixels.
    std::uint32_t all = colour_bits(painter.format());
    for (const RECT& r : device.rects())
      for (int y = r.top; y < r.bottom; ++y) painter.solid_span(y, r.left, r.right, all, R2_XORPEN);
    return TRUE;
  }
  BrushPaint brush(*ctx, brush_object, painter.format());
  for (const RECT& r : device.rects())
    for (int y = r.top; y < r.bottom; ++y) painter.brush_span(y, r.left, r.right, brush, R2_COPYPEN);
  return TRUE;
}

}  // namespace

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  // b stays in scope during the call, keeping the brush alive behind the raw pointer.
  auto b = resolve_brush(brush);
  if (!b) return FALSE;
  return paint_region(dc, region, b.get(), PATCOPY);
}

BOOL PaintRgn(HDC dc, HRGN region) {
  auto ctx = dc_get(dc);
  if (!ctx) return FALSE;
  return paint_region(dc, region, ctx->state.brush.get(), PATCOPY);
}

BOOL InvertRgn(HDC dc, HRGN region) { return paint_region(dc, region, nullptr, DSTINVERT); }

// ---- Clipping ---------------------------------------------------------------------------------

namespace {

// Return value of the clip calls: it describes the effective clip on the current surface, not
// state.clip by itself.
int clip_result(DeviceContext& dc) {
  Surface s = dc.surface();
  return dc.effective_clip(s).complexity();
}

// The clip region, or the whole surface when the DC has none.
Region current_clip(DeviceContext& dc) {
  if (dc.state.clip) return *dc.state.clip;
  return dc.surface().visible;
}

}  // namespace

int ExtSelectClipRgn(HDC dc, HRGN handle, int mode) {
  auto ctx = dc_get(dc);
  if (!ctx) return ERROR;
  // A null region means "no clip" and makes sense for RGN_COPY alone; the other modes need an
  // operand.
  if (!handle) {
    if (mode != RGN_COPY) return ERROR;
    ctx->state.clip.reset();
    return clip_result(*ctx);
  }
  auto rgn = object_get<RegionObject>(handle);
  if (!rgn || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // The DC stores its own copy, taken as device coordinates without conversion, so changing the
  // caller's region later does not move the clip.
  if (mode == RGN_COPY) ctx->state.clip = rgn->region;
  else ctx->state.clip = Region::combine(current_clip(*ctx), rgn->region, mode);
  return clip_result(*ctx);
}

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  auto ctx = dc_get(dc);
  if (!ctx) return ERROR;
  Region rect(ctx->rect_to_device(RECT{left, top, right, bottom}));
  // With no clip set, the rectangle itself becomes the clip; there is nothing stored to intersect
  // it with.
  ctx->state.clip = ctx->state.clip ? Region::combine(*ctx->state.clip, rect, RGN_AND) : rect;
  return clip_result(*ctx);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  auto ctx = dc_get(dc);
  if (!ctx) return ERROR;
  Region rect(ctx->rect_to_device(RECT{left, top, right, bottom}));
  // A difference needs something to subtract from, so a DC without a clip starts from its visible
  // surface. From then on it has an explicit clip.
  ctx->state.clip = Region::combine(current_clip(*ctx), rect, RGN_DIFF);
  return clip_result(*ctx);
}

int OffsetClipRgn(HDC dc, int x, int y) {
  auto ctx = dc_get(dc);
  if (!ctx) return ERROR;
  if (ctx->state.clip) ctx->state.clip->offset(ctx->width_to_device(x) * (x < 0 ? -1 : 1),
                                               ctx->height_to_device(y) * (y < 0 ? -1 : 1));
  return clip_result(*ctx);
}

int GetClipBox(HDC dc, LPRECT box) {
  auto ctx = dc_get(dc);
  if (!ctx || !box) return ERROR;
  Region clip = ctx->effective_clip(ctx->surface());
  RECT b = clip.bounds();
  // The box is reported in logical units. The mapping may flip an axis, hence the reordering after
  // both corners are converted.
  POINT a = ctx->to_logical(POINT{b.left, b.top});
  POINT c = ctx->to_logical(POINT{b.right, b.bottom});
  *box = normalised(a.x, a.y, c.x, c.y);
  return clip.complexity();
}

int GetClipRgn(HDC dc, HRGN out) {
  auto ctx = dc_get(dc);
  auto rgn = object_get<RegionObject>(out);
  if (!ctx || !rgn) return -1;
  // Returns 0 for "no clip set" and leaves the caller's region untouched; 1 means it was filled in
  // and -1 a bad handle.
  if (!ctx->state.clip) return 0;
  rgn->region = *ctx->state.clip;
  return 1;
}

BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
              LPRECT update_rect) {
  auto ctx = dc_get(dc);
  if (!ctx) return FALSE;
  Surface s = ctx->surface();
  Region visible = ctx->effective_clip(s);
  RECT whole = visible.bounds();
  Region area(scroll ? ctx->rect_to_device(*scroll) : whole);
  if (clip) area = Region::combine(area, Region(ctx->rect_to_device(*clip)), RGN_AND);
  // Subtracting the mapped origin removes the translation and leaves the pure distance in device
  // pixels: with an origin at 50 and unit scale, dx = 10 maps to 60 - 50 = 10.
  POINT d0 = ctx->to_device(POINT{0, 0}), d1 = ctx->to_device(POINT{dx, dy});
  int ddx = d1.x - d0.x, ddy = d1.y - d0.y;
  // What moves: the visible part of the area; where it lands stays inside the area.
  Region moved = Region::combine(area, visible, RGN_AND);
  // From here on moved describes destinations, so the source position is found by subtracting ddx
  // and ddy again.
  moved.offset(ddx, ddy);
  moved = Region::combine(moved, Region::combine(area, visible, RGN_AND), RGN_AND);
  if (!moved.empty() && s.pixels.valid()) {
    BlitSource source = source_of(*ctx);
    // The caller's clip is moved aside and back rather than copied: the copy is wasted work,
    // and copying an optional region in and out again misleads GCC's flow analysis.
    std::optional<Region> saved_clip = std::exchange(ctx->state.clip, std::optional<Region>(moved));
    // The blit covers the bounding box, and the temporary clip limits it to the exact shape of
    // moved.
    RECT b = moved.bounds();
    blit(*ctx, b.left, b.top, b.right - b.left, b.bottom - b.top, &source, b.left - ddx, b.top - ddy,
         b.right - b.left, b.bottom - b.top, SRCCOPY);
    ctx->state.clip = std::move(saved_clip);
  }
  // What the scroll left without fresh content: an area 0..100 wide moved right by 10 has moved =
  // 10..100 and uncovered = 0..10.
  Region uncovered = Region::combine(Region::combine(area, visible, RGN_AND), moved, RGN_DIFF);
  // The update region stays in device coordinates, while the update rectangle below is converted
  // to logical ones.
  if (update) {
    if (auto rgn = object_get<RegionObject>(update)) rgn->region = uncovered;
  }
  if (update_rect) {
    RECT b = uncovered.bounds();
    POINT a = ctx->to_logical(POINT{b.left, b.top});
    POINT c = ctx->to_logical(POINT{b.right, b.bottom});
    *update_rect = normalised(a.x, a.y, c.x, c.y);
  }
  return TRUE;
}
