// The process-wide colour-reduction settings: whether pictures reduced to a palette take a
// fixed palette instead of one built from their colours, whether pixels are dithered, and the
// fixed palette itself.
#pragma once

#include <cstdint>

#include "pixvert/ids.h"
#include "win/unknown.h"

// One entry of a fixed palette handed to SetPalette: red, green, blue and an unused byte.
struct PixvertPaletteEntry {
  BYTE red;
  BYTE green;
  BYTE blue;
  BYTE reserved;
};
static_assert(sizeof(PixvertPaletteEntry) == 4);

// Every operation answers S_OK unless its arguments are refused.
struct IPixvertDither : IUnknown {
  // 1 = reduce to the fixed palette; 1 also switches dithering on.
  virtual HRESULT SetDitherMode(LONG mode) = 0;
  virtual HRESULT GetDitherMode(LONG* mode) = 0;
  // 1 = error diffusion when mapping to a palette, noise when packing to 15 bits; 1 loads the
  // built-in palette when none is loaded yet.
  virtual HRESULT SetPaletteMode(LONG mode) = 0;
  virtual HRESULT GetPaletteMode(LONG* mode) = 0;
  // Copies `count` entries (at most 256) over the first entries of the fixed palette.
  virtual HRESULT SetPalette(const PixvertPaletteEntry* entries, LONG count) = 0;
  // Loads the built-in 256- and 16-entry palettes.
  virtual HRESULT ResetPalette() = 0;
};
