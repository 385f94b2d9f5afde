// Fonts made for a printer's device context. A page is laid out in screen pixels and printed at
// the printer's scale, so sizes come already scaled, in device pixels: the text keeps the
// proportions of the page at any resolution.
#pragma once

#include "win/gdi.h"
#include "win/types.h"

namespace help {

// A font of `face` for `dc`, `height` and `width` in device pixels (width 0: the face's own),
// `style` HtmlStyle bits (bold, italic, underline, strike-out). A width unequal to the height
// stretches the text. Null when the font cannot be made; the caller deletes it.
HFONT FontForDC(HDC dc, const char* face, float height, float width, long style);

}  // namespace help
