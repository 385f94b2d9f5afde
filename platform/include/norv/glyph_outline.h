// GetGlyphOutlineW: a character's outline by its UTF-16 unit, for the glyph fonts that draw
// characters beyond the code page 1252 bytes GetGlyphOutlineA reaches (Latin Extended-A among
// them). Kept out of the common Windows headers: only the glyph font builders ask for it.
#pragma once

#include "win/gdi.h"

// The same as GetGlyphOutlineA for a character of the Basic Multilingual Plane; GDI_ERROR for a
// surrogate.
DWORD GetGlyphOutlineW(HDC dc, UINT ch, UINT format, GLYPHMETRICS* metrics, DWORD size, LPVOID buffer,
                       const MAT2* transform);
