// binsrv2's glyph fonts: each wanted character's outline (sixteen-fold) reduced to one byte of
// coverage per pixel through a gamma curve, the glyphs side by side in one 8-bit pixel block.
#pragma once

#include <cstdint>
#include <span>

#include "binsrv/draw_surface.h"
#include "zxr/kernels/glyph_source.h"

namespace binsrv {

// Level of a pixel whose 16 x 16 cell has `bits` set bits: trunc(0.5 + 255 x (bits / 256)^0.7).
std::uint8_t coverage_level(unsigned bits);

// Fills `font` (cleared by the caller) from the wanted codes of `characterSet`, and the extra
// glyphs when the set wants every printable ASCII code; `ascent16` is the
// font's ascent in sixteen-fold pixels. Returns 0, 0xE8210004 when no wanted code has a glyph or
// the pixel block cannot be had, or 0xE8210003 when the size is too large for the font's 16-bit
// placement values. On failure the caller frees whatever blocks `font` holds.
HRESULT build_coverage_font(zxr::GlyphSource& source, LONG height, LONG ascent16, DWORD colour,
                            std::span<const BYTE, BIN_CHARACTER_CODES> characterSet, BinGlyphFont& font);

// A cleared font record, or null without memory.
BinGlyphFont* allocate_glyph_font();
// Frees a font's pixel block and the font.
void free_glyph_font(BinGlyphFont* font);

}  // namespace binsrv
