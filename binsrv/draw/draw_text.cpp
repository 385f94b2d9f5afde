// The text methods of the drawing surface: fonts from the system's outlines, and glyph pieces
// laid out by text/ and blitted through the bound surface's mask kernel in the font's colour.
#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "draw/draw_surface_object.h"
#include "text/glyph_font_build.h"
#include "text/text_layout.h"
#include "zxr/kernels/glyph_chars.h"
#include "zxr/zxr_result.h"

namespace binsrv {

namespace {

// The printable characters, space included, and the copyright sign.
constexpr int kFirstPrintable = 32;
// The range is inclusive at both ends, so 32 to 126 is 126 - 32 + 1 = 95 codes.
constexpr int kLastPrintable = 126;
constexpr int kCopyrightSign = 169;

}  // namespace

// The font is built in a local object and handed over only once the build has succeeded. The face,
// height and weight go to the system's glyph source, while the colour is stored with the font and
// read again at each blit. characterSet must hold BIN_CHARACTER_CODES bytes, because the span is
// made from the bare pointer without a length to check. The caller gives the font back through
// FreeFont.
HRESULT DrawSurface::CreateFont(BinGlyphFont** font, const char* face, LONG height, LONG weight, DWORD colour,
                                const BYTE* characterSet) {
  if (font == nullptr || characterSet == nullptr) return E_POINTER;
  BinGlyphFont* made = allocate_glyph_font();
  if (made == nullptr) return ZXR_E_FONT_MEMORY;
  const HRESULT result = zxr::with_system_glyphs(face, height, weight, [&](zxr::GlyphSource& glyphs, LONG ascent16) {
    return build_coverage_font(glyphs, height, ascent16, colour,
                               std::span<const BYTE, BIN_CHARACTER_CODES>(characterSet, BIN_CHARACTER_CODES), *made);
  });
  // Anything but 0 counts as failure, even a positive code that SUCCEEDED would accept. The
  // half-built font is freed and *font keeps whatever the caller had in it.
  if (result != 0) {
    free_glyph_font(made);
    return result;
  }
  *font = made;
  return S_OK;
}

HRESULT DrawSurface::FreeFont(BinGlyphFont* font) {
  free_glyph_font(font);
  return S_OK;
}

// Fills a table of BIN_CHARACTER_CODES bytes, one per character code, where 1 marks a code as
// wanted. The table is cleared first, so earlier marks are lost; AddToCharacterSet has to come
// after this call.
HRESULT DrawSurface::GetDefaultCharacterSet(BYTE* characterSet) {
  if (characterSet == nullptr) return E_POINTER;
  std::memset(characterSet, 0, BIN_CHARACTER_CODES);
  std::memset(characterSet + kFirstPrintable, 1, kLastPrintable - kFirstPrintable + 1);
  characterSet[kCopyrightSign] = 1;
  return S_OK;
}

// Only sets marks and never clears any, so calls for several texts add up. The table must already
// be initialised, for example by GetDefaultCharacterSet.
HRESULT DrawSurface::AddToCharacterSet(BYTE* characterSet, const char* text) {
  if (characterSet == nullptr || text == nullptr) return E_POINTER;
  // Each character of the text marks its code page 1252 byte; the others have none to mark.
  zxr::for_each_char(text, [&](char32_t c, std::size_t) {
    if (const int code = zxr::glyph_slots_of(c).code; code >= 0) characterSet[code] = 1;
    return true;
  });
  return S_OK;
}

HRESULT DrawSurface::FitText(const BinGlyphFont* font, const char* text, LONG maximumWidth, LONG* count) {
  if (font == nullptr || text == nullptr || count == nullptr) return E_POINTER;
  *count = fit_text(*font, text, maximumWidth);
  return S_OK;
}

// A null text is accepted as long as length is not above 0, and a negative length is measured as
// an empty text rather than becoming a huge size_t.
HRESULT DrawSurface::MeasureTextN(const BinGlyphFont* font, const char* text, LONG* width, LONG length) {
  if (font == nullptr || width == nullptr || (text == nullptr && length > 0)) return E_POINTER;
  *width = measure_text(*font, std::string_view(text, static_cast<std::size_t>(std::max<LONG>(length, 0))));
  return S_OK;
}

HRESULT DrawSurface::MeasureText(const BinGlyphFont* font, const char* text, LONG* width) {
  if (font == nullptr || text == nullptr || width == nullptr) return E_POINTER;
  *width = measure_text(*font, text);
  return S_OK;
}

// Draws one laid-out piece. It neither clips nor tests surface_, so callers check surface_ first
// and the layout must deliver pieces that lie inside the target.
void DrawSurface::blit_glyph(const BinGlyphFont& font, const BinSurfaceDescriptor& surface,
                             const GlyphPiece& piece) {
  // The target has 3 bytes per pixel and the glyph mask one, hence x times 3 but a plain sourceX.
  // With a stride of 300, a piece at x 10, y 2 starts at byte 2 * 300 + 10 * 3 = 630. The
  // std::ptrdiff_t operands make the products pointer-sized.
  const BlitBlock block{surface.bits + std::ptrdiff_t{piece.y} * surface.stride + std::ptrdiff_t{piece.x} * 3,
                        surface.stride,
                        piece.width,
                        piece.height,
                        piece.image->pixels + std::ptrdiff_t{piece.sourceY} * piece.stride + piece.sourceX,
                        piece.stride,
                        0,
                        0,
                        0,
                        0};
  surface_->FillByMask24(&block, font.colour);
}

HRESULT DrawSurface::DrawTextN(const BinGlyphFont* font, const char* text, const BinSurfaceDescriptor* surface,
                               LONG x, LONG y, LONG length) {
  if (font == nullptr || surface == nullptr || (text == nullptr && length > 0)) return E_POINTER;
  // This test comes before the length test, so even an empty text reports E_UNEXPECTED when no
  // surface is bound.
  if (surface_ == nullptr) return E_UNEXPECTED;
  if (length <= 0) return S_OK;
  lay_out_line(*font, std::string_view(text, static_cast<std::size_t>(length)), x, y,
               [&](const GlyphPiece& piece) { blit_glyph(*font, *surface, piece); });
  return S_OK;
}

HRESULT DrawSurface::DrawText(const BinGlyphFont* font, const char* text, const BinSurfaceDescriptor* surface, LONG x,
                              LONG y) {
  // Tested here because strlen below would read through the null pointer; DrawTextN checks the
  // other arguments.
  if (text == nullptr) return E_POINTER;
  return DrawTextN(font, text, surface, x, y, static_cast<LONG>(std::strlen(text)));
}

// The box goes to the layout, not to the blit: the pieces that reach blit_glyph are drawn in full.
HRESULT DrawSurface::DrawTextClipped(const BinGlyphFont* font, const char* text, const BinSurfaceDescriptor* surface,
                                     LONG x, LONG y, const RECT* box) {
  if (font == nullptr || text == nullptr || surface == nullptr || box == nullptr) return E_POINTER;
  if (surface_ == nullptr) return E_UNEXPECTED;
  lay_out_clipped(*font, text, x, y, *box, [&](const GlyphPiece& piece) { blit_glyph(*font, *surface, piece); });
  return S_OK;
}

// The unnamed LONG before maximumWidth is accepted and ignored. maximumWidth is handed to the
// layout separately from the box, so the two may differ.
HRESULT DrawSurface::DrawTextWrapped(const BinGlyphFont* font, const char* text, const BinSurfaceDescriptor* surface,
                                     LONG x, LONG y, const RECT* box, LONG, LONG maximumWidth) {
  if (font == nullptr || text == nullptr || surface == nullptr || box == nullptr) return E_POINTER;
  if (surface_ == nullptr) return E_UNEXPECTED;
  lay_out_wrapped(*font, text, x, y, *box, maximumWidth,
                  [&](const GlyphPiece& piece) { blit_glyph(*font, *surface, piece); });
  return S_OK;
}

}  // namespace binsrv
