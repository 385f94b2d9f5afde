/*
 * Implements the GDI object calls over a handle table: making bitmaps, pens and brushes, selecting
 * them into a DC, describing them and deleting them. A handle is looked up as a GdiObject and then
 * cast to the kind at hand. The table and the DCs share ownership, so removing a handle does not
 * destroy an object that is still selected. Bitmaps are stricter: selected_by names the DC that
 * holds one, and SelectObject, DeleteObject and DeleteDC depend on it being kept in step.
 */
#include "gdi/objects.h"

#include <cstring>
#include <mutex>

#include "gdi/dc.h"
#include "gdi/font.h"
#include "gdi/screen.h"

namespace norv::gdi {

std::shared_ptr<Bitmap> Bitmap::make_device(int width, int height, PixelFormat format) {
  auto b = std::make_shared<Bitmap>();
  b->width = width;
  b->height = height;
  // Reads bits_per_pixel, so it must come before format is moved from.
  b->stride = ddb_stride(width, format.bits_per_pixel);
  b->format = std::move(format);
  // Both factors are widened first, so the product is not computed in int. The pixels start as
  // zeros.
  b->storage.assign(static_cast<std::size_t>(b->stride) * static_cast<std::size_t>(height), 0);
  return b;
}

std::shared_ptr<Bitmap> Bitmap::make_dib_section(const BITMAPINFOHEADER& header,
                                                 PixelFormat format, BYTE* outside) {
  auto b = std::make_shared<Bitmap>();
  b->width = header.biWidth;
  b->height = std::abs(header.biHeight);
  // The sign of biHeight carries the row order: 50 means 50 rows stored bottom-up, -50 the same
  // number top-down.
  b->bottom_up = header.biHeight > 0;
  b->stride = dib_stride(b->width, header.biBitCount);
  b->format = std::move(format);
  b->dib_section = true;
  b->dib_header = header;
  b->dib_header.biHeight = header.biHeight;
  // Computed here, whatever the caller's header said: 10 pixels at 24 bits take 30 bytes, padded
  // to 32, so 50 rows give 1600.
  b->dib_header.biSizeImage = static_cast<DWORD>(b->stride * b->height);
  if (outside != nullptr) {
    // storage stays empty in this case, and bits() answers the caller's pointer, which the bitmap
    // neither clears nor frees.
    b->outside_bits = outside;
  } else {
    b->storage.assign(static_cast<std::size_t>(b->stride) * static_cast<std::size_t>(b->height), 0);
  }
  return b;
}

// A view, not a copy: format points into this bitmap and bits at its pixels, so the result must
// not be used once the bitmap is gone.
PixelBuffer Bitmap::pixels() const {
  PixelBuffer p;
  p.bits = bits();
  p.width = width;
  p.height = height;
  p.stride = stride;
  p.bottom_up = bottom_up;
  p.format = &format;
  return p;
}

BITMAP Bitmap::describe() const {
  BITMAP bm{};
  bm.bmType = 0;
  bm.bmWidth = width;
  bm.bmHeight = height;
  bm.bmWidthBytes = dib_section ? stride : ddb_stride(width, format.bits_per_pixel);
  bm.bmPlanes = 1;
  bm.bmBitsPixel = static_cast<WORD>(format.bits_per_pixel);
  // A device bitmap gives no pointer to its pixels; only a DIB section does.
  bm.bmBits = dib_section ? bits() : nullptr;
  return bm;
}

namespace {

// Marks the object before inserting it, so it cannot be found by handle and deleted while it does
// not yet count as stock.
template <class T>
std::shared_ptr<T> stock(std::shared_ptr<T> object) {
  object->mark_stock();
  object_insert(object);
  return object;
}

// Also the base for null, hatched and pattern brushes, whose callers pass the style and fill in
// the rest.
std::shared_ptr<Brush> solid_brush(COLORREF colour, UINT style = BS_SOLID) {
  auto b = std::make_shared<Brush>();
  b->style = style;
  b->colour = colour;
  return b;
}

std::shared_ptr<Pen> pen(UINT style, COLORREF colour) {
  auto p = std::make_shared<Pen>();
  p->style = style;
  p->colour = colour;
  return p;
}

// Indexed by the stock constants; a slot that is not filled stays null. The bitmap stands apart
// because GetStockObject has no index for it.
struct StockObjects {
  std::shared_ptr<GdiObject> objects[20];
  std::shared_ptr<Bitmap> bitmap;
};

StockObjects& stock_objects() {
  // A function-local static is initialised once, even when several threads get here first.
  static StockObjects* all = [] {
    auto* s = new StockObjects;  // lives until exit: DCs may still hold stock objects
    s->objects[WHITE_BRUSH] = stock(solid_brush(RGB(255, 255, 255)));
    s->objects[LTGRAY_BRUSH] = stock(solid_brush(RGB(192, 192, 192)));
    s->objects[GRAY_BRUSH] = stock(solid_brush(RGB(128, 128, 128)));
    s->objects[DKGRAY_BRUSH] = stock(solid_brush(RGB(64, 64, 64)));
    s->objects[BLACK_BRUSH] = stock(solid_brush(RGB(0, 0, 0)));
    s->objects[NULL_BRUSH] = stock(solid_brush(0, BS_NULL));
    s->objects[WHITE_PEN] = stock(pen(PS_SOLID, RGB(255, 255, 255)));
    s->objects[BLACK_PEN] = stock(pen(PS_SOLID, RGB(0, 0, 0)));
    s->objects[NULL_PEN] = stock(pen(PS_NULL, 0));
    for (int font : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT,
                     DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT}) {
      s->objects[font] = stock(make_stock_font(font));
    }
    auto palette = std::make_shared<Palette>();
    for (int i = 0; i < 20; ++i) palette->entries.push_back(static_colours()[i]);
    s->objects[DEFAULT_PALETTE] = stock(palette);
    s->bitmap = stock(Bitmap::make_device(1, 1, PixelFormat::monochrome()));
    return s;
  }();
  return *all;
}

}  // namespace

std::shared_ptr<GdiObject> stock_object(int index) {
  if (index < 0 || index >= 20) return nullptr;
  return stock_objects().objects[index];
}

std::shared_ptr<Bitmap> stock_bitmap() { return stock_objects().bitmap; }

}  // namespace norv::gdi

using namespace norv::gdi;

HGDIOBJ GetStockObject(int index) {
  auto object = stock_object(index);
  return object ? object->handle() : nullptr;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle) {
  auto ctx = dc_get(dc);
  if (!ctx) return nullptr;
  auto object = object_lookup(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  DcState& st = ctx->state;
  // The old handle is read before the slot is overwritten, since the slot may hold the last
  // reference to an object whose handle was already deleted.
  auto swap = [&](auto& slot, auto typed) -> HGDIOBJ {
    HGDIOBJ old = slot ? slot->handle() : nullptr;
    slot = std::move(typed);
    return old;
  };
  if (auto p = std::dynamic_pointer_cast<Pen>(object)) return swap(st.pen, p);
  if (auto b = std::dynamic_pointer_cast<Brush>(object)) return swap(st.brush, b);
  if (auto f = std::dynamic_pointer_cast<Font>(object)) return swap(st.font, f);
  if (auto r = std::dynamic_pointer_cast<RegionObject>(object)) {
    // Selecting a region sets the clip region and answers its complexity.
    int result = SelectClipRgn(dc, static_cast<HRGN>(handle));
    return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(result));
  }
  if (auto bm = std::dynamic_pointer_cast<Bitmap>(object)) {
    if (!ctx->is_memory()) return nullptr;
    // A bitmap can be in one DC at a time, though selecting it again into the same DC is allowed.
    // This refusal sets no last error.
    if (bm->selected_by && bm->selected_by != ctx.get()) return nullptr;
    // A bitmap must suit the DC: monochrome always does, colour must match the device's depth
    // unless it is a DIB section.
    if (st.bitmap && st.bitmap != stock_bitmap()) st.bitmap->selected_by = nullptr;
    // The old bitmap is released before the new one is marked; the other way round, reselecting
    // the current bitmap would leave it unmarked. The stock bitmap is not marked, because several
    // DCs can hold it at once.
    if (bm != stock_bitmap()) bm->selected_by = ctx.get();
    return swap(st.bitmap, bm);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

BOOL DeleteObject(HGDIOBJ handle) {
  auto object = object_lookup(handle);
  // DCs live in the same table but must go through DeleteDC, which also releases their bitmaps.
  if (!object || std::dynamic_pointer_cast<DeviceContext>(object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (object->is_stock()) return TRUE;
  // Only bitmaps are refused while selected. A selected pen, brush or font loses its handle, but
  // the DC's own reference keeps it alive.
  if (auto bm = std::dynamic_pointer_cast<Bitmap>(object); bm && bm->selected_by) return FALSE;
  return object_remove(handle) ? TRUE : FALSE;
}

BOOL DeleteDC(HDC dc) {
  auto ctx = dc_get(dc);
  if (!ctx) return FALSE;
  // The bitmap can outlive the DC. With a stale selected_by, DeleteObject would refuse it and
  // SelectObject would keep it out of other DCs.
  if (ctx->state.bitmap && ctx->state.bitmap->selected_by == ctx.get()) {
    ctx->state.bitmap->selected_by = nullptr;
  }
  // Saved states hold bitmaps too. The comparison leaves alone one that has since been selected
  // into another DC.
  for (auto& saved : ctx->saved) {
    if (saved.bitmap && saved.bitmap->selected_by == ctx.get()) saved.bitmap->selected_by = nullptr;
  }
  return object_remove(dc) ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ handle) {
  auto object = object_lookup(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return object->object_type();
}

HGDIOBJ GetCurrentObject(HDC dc, UINT kind) {
  auto ctx = dc_get(dc);
  if (!ctx) return nullptr;
  const DcState& st = ctx->state;
  // An empty slot gives null, and so does a kind not listed below; neither sets a last error.
  auto handle_of = [](const auto& p) -> HGDIOBJ { return p ? p->handle() : nullptr; };
  switch (kind) {
    case OBJ_PEN: return handle_of(st.pen);
    case OBJ_BRUSH: return handle_of(st.brush);
    case OBJ_FONT: return handle_of(st.font);
    case OBJ_PAL: return handle_of(st.palette);
    case OBJ_BITMAP: return handle_of(st.bitmap);
    default: return nullptr;
  }
}

namespace {

template <class T>
int copy_out(const T& value, int size, LPVOID out) {
  // Without a buffer the answer is the size needed, whatever `size` says. Otherwise the copy is
  // cut to fit: a 16-byte LOGPEN with size 10 copies 10 bytes and returns 10, and a size of 0 or
  // less copies nothing.
  if (!out) return static_cast<int>(sizeof(T));
  int n = std::min(size, static_cast<int>(sizeof(T)));
  if (n <= 0) return 0;
  std::memcpy(out, &value, static_cast<std::size_t>(n));
  return n;
}

}  // namespace

int GetObjectA(HGDIOBJ handle, int size, LPVOID out) {
  auto object = object_lookup(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (auto bm = std::dynamic_pointer_cast<Bitmap>(object)) {
    // A DIB section gives the long form only to a buffer that holds a whole DIBSECTION; a smaller
    // one gets the BITMAP part.
    if (bm->dib_section && (size >= static_cast<int>(sizeof(DIBSECTION)) || !out)) {
      DIBSECTION ds{};
      ds.dsBm = bm->describe();
      ds.dsBmih = bm->dib_header;
      ds.dsBitfields[0] = bm->format.red_mask;
      ds.dsBitfields[1] = bm->format.green_mask;
      ds.dsBitfields[2] = bm->format.blue_mask;
      // The size query answers for the short form, so a caller who wants the DIBSECTION must pass
      // that size unprompted.
      if (!out) return static_cast<int>(sizeof(BITMAP));
      return copy_out(ds, size, out);
    }
    return copy_out(bm->describe(), size, out);
  }
  if (auto p = std::dynamic_pointer_cast<Pen>(object)) {
    LOGPEN lp{p->style, POINT{p->width, 0}, p->colour};
    return copy_out(lp, size, out);
  }
  if (auto b = std::dynamic_pointer_cast<Brush>(object)) {
    LOGBRUSH lb{b->style, b->colour, static_cast<ULONG_PTR>(b->hatch)};
    return copy_out(lb, size, out);
  }
  if (auto f = std::dynamic_pointer_cast<Font>(object)) return copy_out(f->logfont, size, out);
  if (auto pal = std::dynamic_pointer_cast<Palette>(object)) {
    // A palette is described by its entry count alone: the default palette gives 20, and the call
    // returns 2, the size of a WORD.
    WORD count = static_cast<WORD>(pal->entries.size());
    return copy_out(count, size, out);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

BOOL GdiFlush() { return TRUE; }  // drawing is never batched: bits are current on return

// ---- Pens and brushes ---------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF colour) {
  auto p = std::make_shared<Pen>();
  p->style = static_cast<UINT>(style);
  // The sign is dropped, so -3 and 3 make pens of the same width.
  p->width = width < 0 ? -width : width;
  p->colour = colour;
  return make_handle<HPEN>(std::move(p));
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) return nullptr;
  return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF colour) { return make_handle<HBRUSH>(solid_brush(colour)); }

HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto b = solid_brush(colour, BS_HATCHED);
  b->hatch = hatch;
  return make_handle<HBRUSH>(std::move(b));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto source = object_get<Bitmap>(bitmap);
  if (!source) return nullptr;
  auto b = solid_brush(0, BS_PATTERN);
  // Pixels held in storage are duplicated with the bitmap. selected_by is then cleared, because
  // the copy is in no DC even when the source is.
  auto copy = std::make_shared<Bitmap>(*source);
  copy->selected_by = nullptr;
  b->pattern = std::move(copy);
  return make_handle<HBRUSH>(std::move(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  // lbHatch depends on the style: a hatch number for BS_HATCHED, a bitmap handle for BS_PATTERN.
  // BS_NULL makes a new brush that can be deleted, not the stock one.
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_NULL: return make_handle<HBRUSH>(solid_brush(0, BS_NULL));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default: return nullptr;
  }
}
