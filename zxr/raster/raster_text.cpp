// Glyph fonts and text: fonts built from the system's outlines, strings drawn as one atlas blit
// per character, measured and fitted in 1/256 pixel.
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "kernels/buffers.h"
#include "kernels/glyph_font.h"
#include "kernels/text_layout.h"
#include "zxr/kernels/glyph_chars.h"
#include "zxr/zxr_font.h"
#include "zxr_raster.h"

namespace zxr {

namespace {

// Both pixel buffers go before the record, because the record holds the pointers to them.
// unique_ptr does not call its deleter for a null pointer, so the record can be read here without
// a check.
struct FontRecordDeleter {
  void operator()(ZxrFont* font) const {
    free_buffer(font->atlas);
    free_buffer(font->extraAtlas);
    delete font;
  }
};
using UniqueFontRecord = std::unique_ptr<ZxrFont, FontRecordDeleter>;

// Any other format gives 0, which would collapse the column offsets in piece_block to nothing.
// Both drawing methods turn such formats away before they build a block.
int bytes_per_pixel(LONG format) { return format == ZXR_FORMAT_RGB24 ? 3 : format == ZXR_FORMAT_ARGB32 ? 4 : 0; }

// Turns a laid-out piece into a blit from the glyph's pixels to the surface. Each side uses its
// own stride and pixel size: on an RGB24 surface with stride 300, a piece at x 10, y 2 starts at
// byte 2 * 300 + 10 * 3 = 630. Nothing is clipped here, so the piece must already lie inside the
// surface.
ZxrBlitBlock piece_block(const ZxrFont& font, const ZxrSurface& surface, const GlyphPiece& piece) {
  ZxrBlitBlock block{};
  // The row is widened before it is multiplied, so the offset is computed at pointer width and
  // stays signed, not in LONG.
  block.destination = surface.bits + static_cast<std::ptrdiff_t>(piece.y) * surface.stride +
                      static_cast<std::ptrdiff_t>(piece.x) * bytes_per_pixel(surface.format);
  block.destinationStride = surface.stride;
  block.width = piece.width;
  block.height = piece.height;
  // The row step comes from the piece, but the pixel size comes from the font's format, so the two
  // must describe the same glyph pixels.
  block.source = piece.glyph->pixels + static_cast<std::ptrdiff_t>(piece.sourceY) * piece.stride +
                 static_cast<std::ptrdiff_t>(piece.sourceX) * bytes_per_pixel(font.pixelFormat);
  block.sourceStride = piece.stride;
  return block;
}

// The glyph kernel for a (font layout, surface layout) pair; null when the pair cannot be drawn.
using BlockKernel = HRESULT (ZxrRaster::*)(const ZxrBlitBlock*);
// The result is a pointer to a member function, which the caller applies to its own raster object.
// A format outside the two tested here, on either side, ends at null, and DrawTextN treats that as
// nothing to draw.
BlockKernel glyph_kernel(LONG fontFormat, LONG surfaceFormat) {
  if (fontFormat == ZXR_FORMAT_RGB24 && surfaceFormat == ZXR_FORMAT_RGB24) return &ZxrRaster::Blit24;
  if (fontFormat == ZXR_FORMAT_RGB24 && surfaceFormat == ZXR_FORMAT_ARGB32) return &ZxrRaster::ConvertRgb24ToArgb32;
  if (fontFormat == ZXR_FORMAT_ARGB32 && surfaceFormat == ZXR_FORMAT_RGB24) return &ZxrRaster::AlphaBlit32;
  if (fontFormat == ZXR_FORMAT_ARGB32 && surfaceFormat == ZXR_FORMAT_ARGB32) return &ZxrRaster::BlitAlpha32To32;
  return nullptr;
}

// The default character set's text: every printable code but the double quote, which is set
// directly.
constexpr char kDefaultCharacters[] =
    "-=;'`1234567890 ~!@#$%^&*()_+|abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ{}[]<>,.?/\\:";
// sizeof also counts the terminating zero, hence the 1 taken off. The codes 32 to 126 are 95
// characters, and leaving out the double quote makes 94.
static_assert(sizeof(kDefaultCharacters) - 1 == 94);

}  // namespace

// Builds the font inside a record owned by a local pointer and hands it to the caller only at the
// end, so an early return frees whatever was built so far. Once the pointer checks pass, a failed
// call leaves *font null.
HRESULT ZxrRaster::CreateFont(ZxrFont** font, const char* faceName, LONG height, LONG weight, DWORD colour,
                              const BYTE* characterSet) {
  // The face name is not checked here but passed on as it is.
  if (font == nullptr || characterSet == nullptr) return E_POINTER;
  *font = nullptr;
  UniqueFontRecord record(new (std::nothrow) ZxrFont{});
  if (!record) return ZXR_E_FONT_MEMORY;
  // The glyph source and the ascent are supplied through the callback, so the whole build runs
  // inside it and writes into the record captured by reference.
  const HRESULT result = with_system_glyphs(faceName, height, weight, [&](GlyphSource& glyphs, LONG ascent16) {
    // The character set arrives as a bare pointer and becomes a span of fixed size, so the caller
    // must provide ZXR_CHARACTER_CODES bytes; a shorter array would be read past its end.
    return build_glyph_font(glyphs, height, ascent16, colour,
                            std::span<const BYTE, ZXR_CHARACTER_CODES>(characterSet, ZXR_CHARACTER_CODES), *record);
  });
  // Any non-zero result counts as failure, positive codes included, and the record is destroyed on
  // the way out.
  if (result != 0) return result;
  *font = record.release();
  return 0;
}

// A null font is accepted and does nothing, as the owning pointer then has nothing to delete.
HRESULT ZxrRaster::FreeFont(ZxrFont* font) {
  UniqueFontRecord owned(font);  // frees the atlas, then the record
  return 0;
}

// The text is tested here because strlen reads it at once; the font and the surface are left to
// DrawTextN, which also picks the kernel by format. An empty string has length 0 and draws
// nothing.
HRESULT ZxrRaster::DrawText24(ZxrFont* font, const char* text, const ZxrSurface* surface, LONG x, LONG y) {
  if (text == nullptr) return E_POINTER;
  return DrawTextN(font, text, surface, x, y, static_cast<LONG>(std::strlen(text)));
}

// Lays the characters out on one line and runs the chosen kernel once for each piece the layout
// reports. The text needs no terminating zero, since the length bounds it. The kernels' own
// results are not passed on.
HRESULT ZxrRaster::DrawTextN(ZxrFont* font, const char* text, const ZxrSurface* surface, LONG x, LONG y,
                             LONG length) {
  if (font == nullptr || text == nullptr || surface == nullptr) return E_POINTER;
  const BlockKernel kernel = glyph_kernel(font->pixelFormat, surface->format);
  // The length must be tested before the cast below, where -1 would become the largest size_t. A
  // format pair without a kernel ends here too, as a success that draws nothing.
  if (kernel == nullptr || length <= 0) return 0;
  lay_out_line(*font, std::string_view(text, static_cast<std::size_t>(length)), x, y,
               DrawBounds{surface->width, surface->height}, [&](const GlyphPiece& piece) {
                 const ZxrBlitBlock block = piece_block(*font, *surface, piece);
                 (this->*kernel)(&block);
               });
  return 0;
}

// Works like DrawTextN, but the layout also receives a window rectangle and just one format pair
// is drawn. Pointers are tested before formats, so a null argument is reported even for a pair
// that would draw nothing.
HRESULT ZxrRaster::DrawTextBox(ZxrFont* font, const char* text, const ZxrSurface* surface, LONG x, LONG y,
                               const RECT* window) {
  if (font == nullptr || text == nullptr || surface == nullptr || window == nullptr) return E_POINTER;
  // Windows are composited from 32-bit glyphs onto 24-bit surfaces only.
  if (surface->format != ZXR_FORMAT_RGB24 || font->pixelFormat != ZXR_FORMAT_ARGB32) return 0;
  lay_out_window(*font, text, x, y, *window, DrawBounds{surface->width, surface->height},
                 [&](const GlyphPiece& piece) {
                   const ZxrBlitBlock block = piece_block(*font, *surface, piece);
                   // This is the kernel glyph_kernel gives for an ARGB32 font on an RGB24 surface,
                   // the pair established above, so no lookup is needed.
                   AlphaBlit32(&block);
                 });
  return 0;
}

// The width is written after the three pointers pass, so an E_POINTER return leaves the caller's
// variable as it was.
HRESULT ZxrRaster::MeasureText(ZxrFont* font, const char* text, LONG* width) {
  if (font == nullptr || text == nullptr || width == nullptr) return E_POINTER;
  *width = measure_text(*font, text);
  return 0;
}

// Here width is the limit that goes in and count is the result that comes out; count stays
// untouched when a pointer is null.
HRESULT ZxrRaster::FitText(ZxrFont* font, const char* text, LONG width, LONG* count) {
  if (font == nullptr || text == nullptr || count == nullptr) return E_POINTER;
  *count = fit_text(*font, text, width);
  return 0;
}

// Marks 96 codes in all: the 94 characters of the text, the double quote and 169.
HRESULT ZxrRaster::GetDefaultCharacterSet(BYTE* characterSet) {
  if (characterSet == nullptr) return E_POINTER;
  // Clearing has to come first, as the steps after it do nothing but set marks.
  std::memset(characterSet, 0, ZXR_CHARACTER_CODES);
  // 169 lies outside ASCII, so it is marked by its number and not through the text.
  characterSet[169] = 1;
  characterSet[static_cast<unsigned char>('"')] = 1;
  return AddToCharacterSet(characterSet, kDefaultCharacters);
}

// Adds marks without clearing earlier ones, so calls can build up a set piece by piece and a
// repeated character changes nothing.
HRESULT ZxrRaster::AddToCharacterSet(BYTE* characterSet, const char* text) {
  if (characterSet == nullptr || text == nullptr) return E_POINTER;
  // Each character of the text marks its code page 1252 byte; the others have none to mark.
  for_each_char(text, [&](char32_t c, std::size_t) {
    // A negative code means the character has no byte in the set; without the test the write would
    // land before the array. Such characters are passed over and the call still succeeds.
    if (const int code = glyph_slots_of(c).code; code >= 0) characterSet[code] = 1;
    return true;
  });
  return 0;
}

}  // namespace zxr
