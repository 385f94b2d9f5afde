// Logical palettes and their realisation on the simulated 8-bit screen.
#include <cstring>

#include "gdi/dc.h"
#include "gdi/screen.h"

using namespace norv::gdi;

// The entries are copied out of the caller's record, so the palette keeps no pointer into it. The
// checks on the count guarantee between 1 and 1024 entries.
HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0 ||
      palette->palNumEntries > 1024) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<Palette>();
  object->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return make_handle<HPALETTE>(std::move(object));
}

// Both handles are resolved before anything changes, so a bad one leaves the context as it was.
// Null also comes back on success when no palette was selected before.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background) {
  auto ctx = dc_get(dc);
  auto object = object_get<Palette>(palette);
  if (!ctx || !object) return nullptr;
  // The old handle has to be read before the assignment below replaces the palette it comes from.
  HPALETTE old = ctx->state.palette ? static_cast<HPALETTE>(ctx->state.palette->handle()) : nullptr;
  ctx->state.palette = std::move(object);
  ctx->state.palette_background = background != 0;
  return old;
}

UINT RealizePalette(HDC dc) {
  auto ctx = dc_get(dc);
  if (!ctx) return GDI_ERROR;
  // Outside an 8-bit display context with a palette of its own there is nothing to map, which is
  // reported as 0 entries; GDI_ERROR is kept for a bad context.
  if (screen_bits_per_pixel() != 8 || ctx->device() != Device::display || !ctx->state.palette ||
      ctx->state.palette->is_stock())
    return 0;
  return realize_palette(*ctx->state.palette, ctx->state.palette_background);
}

// Pixels are never re-mapped after a realisation: they already hold system palette indices.
BOOL UpdateColors(HDC dc) { return dc_get(dc) ? TRUE : FALSE; }

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
  auto object = object_get<Palette>(palette);
  if (!object) return 0;
  UINT size = static_cast<UINT>(object->entries.size());
  // A null buffer asks for the size, whatever start and count say.
  if (!out) return size;
  if (start >= size) return 0;
  // start is below size here, so the subtraction cannot wrap: 20 entries, start 16 and count 10
  // give 4.
  UINT n = std::min(count, size - start);
  std::memcpy(out, object->entries.data() + start, n * sizeof(PALETTEENTRY));
  return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  auto object = object_get<Palette>(palette);
  if (!object || !entries || object->is_stock()) return 0;
  UINT size = static_cast<UINT>(object->entries.size());
  if (start >= size) return 0;
  UINT n = std::min(count, size - start);
  std::memcpy(object->entries.data() + start, entries, n * sizeof(PALETTEENTRY));
  return n;
}

BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  auto object = object_get<Palette>(palette);
  if (!object || !entries) return FALSE;
  UINT size = static_cast<UINT>(object->entries.size());
  for (UINT i = 0; i < count && start + i < size; ++i) {
    PALETTEENTRY& e = object->entries[start + i];
    // The index into the caller's array advances over skipped entries too, so entries[i] always
    // belongs to palette entry start + i.
    if (!(e.peFlags & PC_RESERVED)) continue;  // only reserved entries animate
    e = entries[i];
    // The caller's entry may lack the flag; without it this entry would be skipped by the next
    // animation.
    e.peFlags |= PC_RESERVED;
  }
  return TRUE;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour) {
  auto object = object_get<Palette>(palette);
  // An empty table is refused here because nearest_index would answer 0 for it, which looks like a
  // real match.
  if (!object || object->entries.empty()) return CLR_INVALID;
  std::vector<RGBQUAD> table;
  for (const PALETTEENTRY& e : object->entries) table.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
  return nearest_index(table, colour & 0x00FFFFFF);
}

COLORREF GetNearestColor(HDC dc, COLORREF colour) {
  auto ctx = dc_get(dc);
  if (!ctx) return CLR_INVALID;
  PixelFormat format = ctx->compatible_format();
  COLORREF c = ctx->resolve(colour);
  // The round trip through a pixel value gives what the format can hold: in 5-5-5, red 200 is
  // stored as 25 and reads back as 206.
  return pixel_to_rgb(format, rgb_to_pixel(format, c));
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* out) {
  auto ctx = dc_get(dc);
  if (!ctx || screen_bits_per_pixel() != 8) return 0;
  if (!out) return 256;
  if (start >= 256) return 0;
  auto table = system_palette();
  UINT n = std::min(count, 256 - start);
  for (UINT i = 0; i < n; ++i) {
    const RGBQUAD& q = table->entries[start + i];
    out[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
  }
  return n;
}
