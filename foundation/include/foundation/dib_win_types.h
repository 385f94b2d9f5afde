// The bitmap records the Dib shares with GDI. The palette entry mirrors the layout GDI
// documents; it stands here until the platform's GDI header provides it.
#pragma once

#include "win/bitmap.h"
#include "win/types.h"

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4);

inline constexpr BYTE PC_EXPLICIT = 0x02;
inline constexpr BYTE PC_NOCOLLAPSE = 0x04;
