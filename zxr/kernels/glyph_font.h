// Building a glyph font: the system's 1-bit outline bitmaps of each wanted character, asked at
// sixteen times the wanted size, reduced to 256 coverage levels (16 x 16 subsamples per pixel)
// and packed side by side into one 32-bit atlas in the font's colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "win/gdi.h"
#include "zxr/zxr_font.h"

namespace zxr {

// The system's answer for one character, in sixteen-fold pixels.
struct GlyphOutline {
  UINT boxWidth = 0;   // black box
  UINT boxHeight = 0;
  LONG originX = 0;    // black box's top-left relative to the pen on the baseline, y upwards
  LONG originY = 0;
  LONG cellIncrement = 0;  // horizontal advance of the pen
};

// Where the outlines come from (the system's fonts in the raster; made-up ones in tests).
class GlyphSource {
 public:
  // The black box and placement of a character; false when the system has none.
  virtual bool metrics(int code, GlyphOutline& out) = 0;
  // The character's 1-bit bitmap, rows of bitmap_row_bytes(box width) bytes, most significant
  // bit leftmost, into `bits`; false when the system cannot give it in that space.
  virtual bool bitmap(int code, std::span<std::uint8_t> bits, GlyphOutline& out) = 0;

 protected:
  ~GlyphSource() = default;
};

// Bytes in one row of a 1-bit outline bitmap: whole 16-bit words, rounded to whole 32-bit words.
constexpr std::size_t bitmap_row_bytes(UINT boxWidth) {
  return ((static_cast<std::size_t>(boxWidth) + 15) / 16 * 2 + 3) & ~std::size_t{3};
}

// The system weight for a font weight of 25 (thin), 50 (normal) or 75 (bold); any other value
// counts in hundreds.
LONG system_font_weight(LONG weight);

// The logical font asked of the system: sixteen times the height, ANSI characters, the face name
// cut to the 31 characters a description holds.
LOGFONTA describe_glyph_font(const char* faceName, LONG height, LONG weight);

// Fills `font` (cleared by the caller) from the wanted codes of `characterSet`. `ascent16` is the
// font's ascent in sixteen-fold pixels. Returns 0, ZXR_E_FONT_SELECT when no wanted code has a
// glyph or the atlas cannot be made, or ZXR_E_FONT_CREATE when the size is too large for the
// font's 16-bit metrics. On failure the caller frees whatever atlas `font` holds.
HRESULT build_glyph_font(GlyphSource& source, LONG height, LONG ascent16, DWORD colour,
                         std::span<const BYTE, ZXR_CHARACTER_CODES> characterSet, ZxrFont& font);

}  // namespace zxr
