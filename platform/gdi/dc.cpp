/*
 * Carries out the GDI calls that create, save, restore and configure a device context, and the
 * coordinate, colour and clip calculations that drawing code asks of one. A call turns its handle
 * into the shared context with dc_get, works on its DcState, and returns its own failure value
 * when there is no context. The mapping calls only store origins and extents; points are converted
 * from those values when asked for, so a change affects later conversions and nothing already
 * drawn. Where a context records a metafile, the mapping setters that record offer the call to the
 * sink first and leave the state alone if it refuses.
 */
#include "gdi/dc.h"

#include <algorithm>
#include <cmath>

#include "gdi/font.h"
#include "gdi/metafile_recorder.h"
#include "gdi/screen.h"

namespace norv::gdi {
namespace {

// Computes value * numerator / denominator in double, so the product cannot overflow a LONG, and
// rounds to nearest with halves going up: 2.5 gives 3 and -2.5 gives -2. Rounding the same way on
// both sides of zero keeps pixel spacing even across the origin. A zero denominator returns the
// value unscaled; fix_isotropic can round a viewport extent down to 0, which to_logical then
// divides by.
LONG scale(LONG value, LONG numerator, LONG denominator) {
  if (denominator == 0) return value;
  return static_cast<LONG>(std::floor(static_cast<double>(value) * numerator / denominator + 0.5));
}

}  // namespace

// Shrinks the shared written rectangle to its intersection with device_rect. It can only get
// smaller, so several calls on one surface leave the overlap of their rectangles, not the union; a
// caller that draws in several places must pass one rectangle that bounds them all.
void Surface::wrote_within(const RECT& device_rect) const {
  if (!written) return;
  // In buffer coordinates, where the rectangle already lies within the surface.
  const auto narrow = [](LONG& edge, LONG device, LONG offset, bool low) {
    // Adds in 64 bits so that a far-off device coordinate cannot wrap before the comparison. With
    // origin.x 10, a device left of 5 becomes 15 and replaces an edge of 0, but leaves an edge of
    // 20 alone.
    const long long at = static_cast<long long>(device) + offset;
    if (low ? at > edge : at < edge) edge = static_cast<LONG>(at);
  };
  RECT& area = *written;
  narrow(area.left, device_rect.left, origin.x, true);
  narrow(area.top, device_rect.top, origin.y, true);
  narrow(area.right, device_rect.right, origin.x, false);
  narrow(area.bottom, device_rect.bottom, origin.y, false);
  // Crossed edges mean no overlap; they collapse to the same empty rectangle that wrote_nothing
  // stores.
  if (area.left >= area.right || area.top >= area.bottom) area = RECT{};
}

DeviceContext::DeviceContext(Device device, bool memory) : device_(device), memory_(memory) {}

// The base version serves contexts that draw on a selected bitmap: device and buffer coordinates
// coincide and the whole bitmap is visible. The written rectangle stays null, which turns
// wrote_within and wrote_nothing into no-ops. Without a bitmap the surface comes back with default
// pixels and region.
Surface DeviceContext::surface() {
  Surface s;
  if (state.bitmap) {
    s.pixels = state.bitmap->pixels();
    s.visible = Region(RECT{0, 0, state.bitmap->width, state.bitmap->height});
  }
  return s;
}

int DeviceContext::device_caps(int index) const { return display_caps(index); }

// A memory DC answers with its selected bitmap's format rather than the screen's, so just after
// CreateCompatibleDC it is the format of the stock bitmap.
PixelFormat DeviceContext::compatible_format() const {
  if (memory_ && state.bitmap) return state.bitmap->format;
  return screen_format();
}

// No clip and an empty clip differ: the first leaves the whole visible region, the second leaves
// nothing to draw on.
Region DeviceContext::effective_clip(const Surface& s) const {
  if (!state.clip) return s.visible;
  return Region::combine(s.visible, *state.clip, RGN_AND);
}

// Takes off the window origin, scales by viewport extent over window extent, then adds the
// viewport origin. In MM_LOMETRIC at 96 dpi the extents are 25400 and 9600 (y: -9600), so logical
// (254, 254) maps to device (96, -96) with both origins at 0.
POINT DeviceContext::to_device(POINT p) const {
  const DcState& st = state;
  return POINT{scale(p.x - st.window_org.x, st.viewport_ext.cx, st.window_ext.cx) + st.viewport_org.x,
               scale(p.y - st.window_org.y, st.viewport_ext.cy, st.window_ext.cy) + st.viewport_org.y};
}

// Runs the steps of to_device backwards. Rounding makes the round trip inexact: in MM_TWIPS at 96
// dpi a pixel is 15 units, so 7 goes to pixel 0 and comes back as 0.
POINT DeviceContext::to_logical(POINT p) const {
  const DcState& st = state;
  return POINT{scale(p.x - st.viewport_org.x, st.window_ext.cx, st.viewport_ext.cx) + st.window_org.x,
               scale(p.y - st.viewport_org.y, st.window_ext.cy, st.viewport_ext.cy) + st.window_org.y};
}

// Sorts the converted corners because extents of opposite sign mirror an axis: in MM_LOMETRIC at
// 96 dpi, top 0 and bottom 254 become 0 and -96, returned as top -96 and bottom 0.
RECT DeviceContext::rect_to_device(const RECT& r) const {
  POINT a = to_device(POINT{r.left, r.top});
  POINT b = to_device(POINT{r.right, r.bottom});
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// A length has no position, so the origins stay out of it, and the sign of a mirrored axis is
// dropped.
int DeviceContext::width_to_device(int w) const {
  return std::abs(scale(w, state.viewport_ext.cx, state.window_ext.cx));
}

int DeviceContext::height_to_device(int h) const {
  return std::abs(scale(h, state.viewport_ext.cy, state.window_ext.cy));
}

// The top byte selects the kind of reference. 0x01 is a palette index in the low 16 bits, and one
// beyond the palette, or with no palette, gives black. Other kinds, PALETTERGB included, keep
// their low 24 bits as the colour.
COLORREF DeviceContext::resolve(COLORREF colour) const {
  switch (colour >> 24) {
    case 0x01: {
      WORD index = static_cast<WORD>(colour & 0xFFFF);
      if (state.palette && index < state.palette->entries.size()) {
        const PALETTEENTRY& e = state.palette->entries[index];
        return RGB(e.peRed, e.peGreen, e.peBlue);
      }
      return RGB(0, 0, 0);
    }
    default:
      return colour & 0x00FFFFFF;
  }
}

std::shared_ptr<DeviceContext> dc_get(HDC dc) { return object_get<DeviceContext>(dc); }

// Overwrites pen, brush, font and palette with the stock ones but leaves the bitmap alone, so a
// memory DC needs its bitmap set before or after this call by its creator.
HDC dc_insert(std::shared_ptr<DeviceContext> dc) {
  dc->state.pen = std::static_pointer_cast<Pen>(stock_object(BLACK_PEN));
  dc->state.brush = std::static_pointer_cast<Brush>(stock_object(WHITE_BRUSH));
  dc->state.font = std::static_pointer_cast<Font>(stock_object(SYSTEM_FONT));
  dc->state.palette = std::static_pointer_cast<Palette>(stock_object(DEFAULT_PALETTE));
  return make_handle<HDC>(std::move(dc));
}

int display_caps(int index) {
  const int bits = screen_bits_per_pixel();
  const SIZE size = screen_size();
  const bool palette = bits == 8;
  // Physical size follows from the fixed 96 dpi reported below, not from the monitor: 1920 pixels
  // give 1920 * 25.4 / 96 = 508 mm. Keep the two in step.
  auto millimetres = [](int pixels) { return static_cast<int>(std::lround(pixels * 25.4 / 96)); };
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZSIZE: return millimetres(size.cx);
    case VERTSIZE: return millimetres(size.cy);
    case HORZRES:
    case DESKTOPHORZRES: return size.cx;
    case VERTRES:
    case DESKTOPVERTRES: return size.cy;
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    // At 8 bits only the 20 reserved system colours are counted, matching NUMRESERVED; -1 stands
    // for more colours than the count is meant to express.
    case NUMCOLORS: return palette ? 20 : bits == 4 ? 16 : -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV |
             RC_STRETCHBLT | RC_STRETCHDIB | RC_FLOODFILL | (palette ? RC_PALETTE : 0);
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of the two aspect values: 36 * sqrt(2) is about 51.
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return palette ? 256 : 0;
    case NUMRESERVED: return palette ? 20 : 0;
    case COLORRES: return palette ? 18 : 24;
    case VREFRESH: return 60;
    default: return 0;
  }
}

}  // namespace norv::gdi

using namespace norv::gdi;

// A null handle means the display, while a non-null handle without a context fails. The new DC
// takes over only the device kind; its drawing state starts from the defaults.
HDC CreateCompatibleDC(HDC dc) {
  Device device = Device::display;
  if (dc) {
    auto base = dc_get(dc);
    if (!base) return nullptr;
    device = base->device();
  }
  auto memory = std::make_shared<DeviceContext>(device, true);
  memory->state.bitmap = stock_bitmap();
  return dc_insert(std::move(memory));
}

// The returned depth is the level that RestoreDC accepts to come back to this state. The copy
// shares ownership of the selected objects, so they stay alive while saved.
int SaveDC(HDC dc) {
  auto ctx = dc_get(dc);
  if (!ctx) return 0;
  ctx->saved.push_back(ctx->state);
  return static_cast<int>(ctx->saved.size());
}

// Positive levels count from the oldest save and negative ones from the newest. With three saves,
// -1 gives 3 - 1 + 1 = 3 and -2 gives 2; 0 and levels out of range fail.
BOOL RestoreDC(HDC dc, int level) {
  auto ctx = dc_get(dc);
  if (!ctx) return FALSE;
  int depth = static_cast<int>(ctx->saved.size());
  int target = level < 0 ? depth + level + 1 : level;  // -1 is the last save
  if (target < 1 || target > depth) return FALSE;
  DcState restored = ctx->saved[static_cast<std::size_t>(target - 1)];
  if (restored.bitmap != ctx->state.bitmap) {
    // A bitmap belongs to one DC at a time, and another may have selected it since the save.
    // Refusing here, before anything is changed, leaves both the state and the save stack intact.
    // The stock bitmap is shared between DCs, so it is not marked as owned below.
    if (restored.bitmap && restored.bitmap->selected_by && restored.bitmap->selected_by != ctx.get())
      return FALSE;
    if (ctx->state.bitmap) ctx->state.bitmap->selected_by = nullptr;
    if (restored.bitmap && restored.bitmap != stock_bitmap()) restored.bitmap->selected_by = ctx.get();
  }
  ctx->state = std::move(restored);
  // Drops the restored level and those saved after it: restoring level 2 of 3 leaves one save.
  ctx->saved.resize(static_cast<std::size_t>(target - 1));
  return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
  auto ctx = dc_get(dc);
  return ctx ? ctx->device_caps(index) : 0;
}

// ---- Mapping ----------------------------------------------------------------------------------

namespace {

// Makes both axes scale equally by shrinking the viewport extent of the larger scale, keeping its
// sign. Window 100x100 with viewport 200x50 gives scales 2 and 0.5, so the viewport becomes 50x50.
// The shrunken extent is stored, and a window extent set later starts from it.
void fix_isotropic(DcState& st) {
  if (st.map_mode != MM_ISOTROPIC || st.window_ext.cx == 0 || st.window_ext.cy == 0) return;
  double xs = std::abs(static_cast<double>(st.viewport_ext.cx) / st.window_ext.cx);
  double ys = std::abs(static_cast<double>(st.viewport_ext.cy) / st.window_ext.cy);
  auto sign = [](LONG v) { return v < 0 ? -1 : 1; };
  if (xs < ys) {
    st.viewport_ext.cy = sign(st.viewport_ext.cy) *
                         static_cast<LONG>(std::lround(xs * std::abs(st.window_ext.cy)));
  } else if (ys < xs) {
    st.viewport_ext.cx = sign(st.viewport_ext.cx) *
                         static_cast<LONG>(std::lround(ys * std::abs(st.window_ext.cx)));
  }
}

// Fixed scales: logical units per inch for the metric and English modes.
double units_per_inch(int mode) {
  switch (mode) {
    case MM_LOMETRIC: return 254.0;
    case MM_HIMETRIC: return 2540.0;
    case MM_LOENGLISH: return 100.0;
    case MM_HIENGLISH: return 1000.0;
    case MM_TWIPS: return 1440.0;
    default: return 0;
  }
}

}  // namespace

int SetMapMode(HDC dc, int mode) {
  auto ctx = dc_get(dc);
  if (!ctx || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  // The sink comes before the state change, so a refused record leaves the mode as it was.
  if (auto* sink = ctx->recording(); sink && !sink->set_map_mode(mode)) return 0;
  DcState& st = ctx->state;
  int old = st.map_mode;
  st.map_mode = mode;
  if (mode == MM_TEXT) {
    st.window_ext = SIZE{1, 1};
    st.viewport_ext = SIZE{1, 1};
  } else if (mode != MM_ANISOTROPIC) {
    // Fixed modes and the isotropic one start from the device's metric scale; the anisotropic
    // mode keeps the extents it finds, so that a window set alone maps one to one until a
    // viewport is set.
    int dpi_x = ctx->device_caps(LOGPIXELSX), dpi_y = ctx->device_caps(LOGPIXELSY);
    double upi = mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC ? 254.0 : units_per_inch(mode);
    // The factor 100 keeps the ratio in whole numbers: MM_TWIPS gives 144000 to 9600 at 96 dpi, or
    // 15 units a pixel. The negative y viewport extent makes logical y grow upwards, while MM_TEXT
    // above grows downwards.
    st.window_ext = SIZE{static_cast<LONG>(std::lround(upi * 100)), static_cast<LONG>(std::lround(upi * 100))};
    st.viewport_ext = SIZE{dpi_x * 100, -dpi_y * 100};
  }
  return old;
}

int GetMapMode(HDC dc) {
  auto ctx = dc_get(dc);
  return ctx ? ctx->state.map_mode : 0;
}

namespace {

bool scalable(const DcState& st) {
  return st.map_mode == MM_ISOTROPIC || st.map_mode == MM_ANISOTROPIC;
}

// Shared body of the calls that need only the state: f gets the state and the caller's pointer,
// and its result becomes the return value.
template <class T, class F>
BOOL with_dc(HDC dc, T* old, F&& f) {
  auto ctx = dc_get(dc);
  if (!ctx) return FALSE;
  return f(ctx->state, old) ? TRUE : FALSE;
}

// A recording DC records the call (whatever its own mapping mode) before taking it.
template <class T, class F>
BOOL with_recorded_dc(HDC dc, T* old, bool (MetafileSink::*record)(int, int), int x, int y, F&& f) {
  auto ctx = dc_get(dc);
  if (!ctx) return FALSE;
  if (auto* sink = ctx->recording(); sink && !(sink->*record)(x, y)) return FALSE;
  return f(ctx->state, old) ? TRUE : FALSE;
}

}  // namespace

BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE old) {
  return with_recorded_dc(dc, old, &MetafileSink::set_viewport_ext, x, y, [&](DcState& st, LPSIZE o) {
    // The old extent is handed out before the checks, so the caller receives it even when the call
    // is ignored or refused.
    if (o) *o = st.viewport_ext;
    if (!scalable(st)) return true;  // ignored outside the scalable modes
    if (x == 0 || y == 0) return false;
    st.viewport_ext = SIZE{x, y};
    fix_isotropic(st);
    return true;
  });
}

BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE old) {
  return with_recorded_dc(dc, old, &MetafileSink::set_window_ext, x, y, [&](DcState& st, LPSIZE o) {
    if (o) *o = st.window_ext;
    if (!scalable(st)) return true;
    if (x == 0 || y == 0) return false;
    st.window_ext = SIZE{x, y};
    // In MM_ISOTROPIC a new window extent can alter the stored viewport extent too.
    fix_isotropic(st);
    return true;
  });
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) {
  return with_recorded_dc(dc, old, &MetafileSink::set_viewport_org, x, y, [&](DcState& st, LPPOINT o) {
    if (o) *o = st.viewport_org;
    st.viewport_org = POINT{x, y};
    return true;
  });
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old) {
  return with_recorded_dc(dc, old, &MetafileSink::set_window_org, x, y, [&](DcState& st, LPPOINT o) {
    if (o) *o = st.window_org;
    st.window_org = POINT{x, y};
    return true;
  });
}

BOOL OffsetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) {
  return with_dc(dc, old, [&](DcState& st, LPPOINT o) {
    if (o) *o = st.viewport_org;
    st.viewport_org.x += x;
    st.viewport_org.y += y;
    return true;
  });
}

BOOL OffsetWindowOrgEx(HDC dc, int x, int y, LPPOINT old) {
  return with_dc(dc, old, [&](DcState& st, LPPOINT o) {
    if (o) *o = st.window_org;
    st.window_org.x += x;
    st.window_org.y += y;
    return true;
  });
}

BOOL GetViewportExtEx(HDC dc, LPSIZE out) {
  // The comma expression yields true after the copy, so only a null out pointer or a missing
  // context returns FALSE.
  return with_dc(dc, out, [](DcState& st, LPSIZE o) { return o && (*o = st.viewport_ext, true); });
}
BOOL GetWindowExtEx(HDC dc, LPSIZE out) {
  return with_dc(dc, out, [](DcState& st, LPSIZE o) { return o && (*o = st.window_ext, true); });
}
BOOL GetViewportOrgEx(HDC dc, LPPOINT out) {
  return with_dc(dc, out, [](DcState& st, LPPOINT o) { return o && (*o = st.viewport_org, true); });
}
BOOL GetWindowOrgEx(HDC dc, LPPOINT out) {
  return with_dc(dc, out, [](DcState& st, LPPOINT o) { return o && (*o = st.window_org, true); });
}

// Converts in place. A null array is accepted when count is zero or less, as nothing is then read.
BOOL DPtoLP(HDC dc, LPPOINT points, int count) {
  auto ctx = dc_get(dc);
  if (!ctx || (!points && count > 0)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = ctx->to_logical(points[i]);
  return TRUE;
}

BOOL LPtoDP(HDC dc, LPPOINT points, int count) {
  auto ctx = dc_get(dc);
  if (!ctx || (!points && count > 0)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = ctx->to_device(points[i]);
  return TRUE;
}

int SetGraphicsMode(HDC dc, int mode) {
  auto ctx = dc_get(dc);
  if (!ctx || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
  int old = ctx->state.graphics_mode;
  ctx->state.graphics_mode = mode;
  return old;
}

int GetGraphicsMode(HDC dc) {
  auto ctx = dc_get(dc);
  return ctx ? ctx->state.graphics_mode : 0;
}

// World transforms other than the identity are not drawn; resetting to it always succeeds.
BOOL ModifyWorldTransform(HDC dc, const XFORM*, DWORD mode) {
  auto ctx = dc_get(dc);
  // The identity reset needs GM_ADVANCED as well; in GM_COMPATIBLE it returns FALSE.
  if (!ctx || ctx->state.graphics_mode != GM_ADVANCED) return FALSE;
  return mode == MWT_IDENTITY ? TRUE : FALSE;
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old) {
  return with_dc(dc, old, [&](DcState& st, LPPOINT o) {
    if (o) *o = st.brush_org;
    st.brush_org = POINT{x, y};
    return true;
  });
}

// ---- Simple state ---------------------------------------------------------------------------

namespace {

// Stores the value as given, so range checks belong in the caller, before the swap. The failure
// value should be one the field cannot normally hold, or callers cannot tell an error from an old
// setting.
template <class V>
V swap_field(HDC dc, V DcState::*field, V value, V failure) {
  auto ctx = dc_get(dc);
  if (!ctx) return failure;
  V old = ctx->state.*field;
  ctx->state.*field = value;
  return old;
}

template <class V>
V read_field(HDC dc, V DcState::*field, V failure) {
  auto ctx = dc_get(dc);
  return ctx ? ctx->state.*field : failure;
}

}  // namespace

COLORREF SetBkColor(HDC dc, COLORREF c) { return swap_field(dc, &DcState::bk_colour, c, CLR_INVALID); }
COLORREF GetBkColor(HDC dc) { return read_field(dc, &DcState::bk_colour, CLR_INVALID); }
COLORREF SetTextColor(HDC dc, COLORREF c) { return swap_field(dc, &DcState::text_colour, c, CLR_INVALID); }
COLORREF GetTextColor(HDC dc) { return read_field(dc, &DcState::text_colour, CLR_INVALID); }

int SetBkMode(HDC dc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return swap_field(dc, &DcState::bk_mode, mode, 0);
}
int GetBkMode(HDC dc) { return read_field(dc, &DcState::bk_mode, 0); }

int SetROP2(HDC dc, int mode) {
  if (mode < R2_BLACK || mode > R2_WHITE) return 0;
  return swap_field(dc, &DcState::rop2, mode, 0);
}
int GetROP2(HDC dc) { return read_field(dc, &DcState::rop2, 0); }

int SetStretchBltMode(HDC dc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return swap_field(dc, &DcState::stretch_mode, mode, 0);
}
int GetStretchBltMode(HDC dc) { return read_field(dc, &DcState::stretch_mode, 0); }

int SetPolyFillMode(HDC dc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  return swap_field(dc, &DcState::poly_fill_mode, mode, 0);
}
int GetPolyFillMode(HDC dc) { return read_field(dc, &DcState::poly_fill_mode, 0); }

UINT SetTextAlign(HDC dc, UINT align) { return swap_field(dc, &DcState::text_align, align, GDI_ERROR); }
UINT GetTextAlign(HDC dc) { return read_field(dc, &DcState::text_align, GDI_ERROR); }
int SetTextCharacterExtra(HDC dc, int extra) {
  // Zero is an ordinary spacing here, so the failure value is the lowest int instead.
  return swap_field(dc, &DcState::char_extra, extra, static_cast<int>(0x80000000u));
}

BOOL SetTextJustification(HDC dc, int extra, int breaks) {
  auto ctx = dc_get(dc);
  if (!ctx) return FALSE;
  // A break count of zero or less turns justification off by clearing both fields, so (12, 0)
  // stores 0 and 0 and no extra width is left without breaks.
  ctx->state.justify_extra = breaks > 0 ? extra : 0;
  ctx->state.justify_breaks = breaks > 0 ? breaks : 0;
  return TRUE;
}
