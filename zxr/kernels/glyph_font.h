// Building the graphics library's glyph fonts: each wanted character's outline reduced to 256
// coverage levels (16 x 16 subsamples per pixel) and packed side by side into one 32-bit atlas in
// the font's colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "win/gdi.h"
#include "zxr/kernels/glyph_source.h"
#include "zxr/zxr_font.h"

namespace zxr {

// Fills `font` (cleared by the caller) from the wanted codes of `characterSet`, and the extra
// glyphs when the set wants every printable ASCII code. `ascent16` is the
// font's ascent in sixteen-fold pixels. Returns 0, ZXR_E_FONT_SELECT when no wanted code has a
// glyph or the atlas cannot be made, or ZXR_E_FONT_CREATE when the size is too large for the
// font's 16-bit metrics. On failure the caller frees whatever atlases `font` holds.
HRESULT build_glyph_font(GlyphSource& source, LONG height, LONG ascent16, DWORD colour,
                         std::span<const BYTE, ZXR_CHARACTER_CODES> characterSet, ZxrFont& font);

}  // namespace zxr
