// The library palette: 16 chroma points x 14 luminance levels (entries 10-233), used to show
// 24-bit pictures on displays of 256 colours or fewer, and the error diffusion that brings a
// 24-bit picture onto it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "win/gdi.h"

// The 256 entries of the library palette; entries 0-9 and 234-255 are black with flags 0,
// the computed entries carry PC_NOCOLLAPSE.
const std::array<PALETTEENTRY, 256>& GetLibraryPaletteEntries();
// Entry i of the identity palette is (i, 0, 0) with PC_EXPLICIT: index i stands for hardware
// palette slot i.
const std::array<PALETTEENTRY, 256>& GetIdentityPaletteEntries();
// Computes the library palette's entries into `entries` (all 256 written).
void BuildLibraryPaletteEntries(std::span<PALETTEENTRY, 256> entries);

// The GDI palettes, made on first use: CreateLibraryPalettes makes them ahead of time.
void CreateLibraryPalettes();
HPALETTE GetLibraryPalette();
// On a device below 16 bits per pixel, selects the library palette into the window's DC as a
// background palette, realises it, selects the previous palette back and realises that again.
void RealizeLibraryPalette(HWND window);
// Selects the identity palette as a background palette and returns the previous one; on
// devices of 16 bits per pixel and more nothing is selected and the answer is null.
HPALETTE SelectIdentityPalette(HDC dc);

// Fills the colour table of a 1-, 4- or 8-bit header with the first 1 << bits library palette
// entries (as RGBQUAD); other headers are left as they are.
void CopyLibraryPaletteToInfo(BITMAPINFO* info);

// Error-diffuses 24-bit rows (blue, green, red) onto the library palette: one index byte per
// pixel into the 8-bit destination rows. Rows are taken in stored order, serpentine.
void DitherToLibraryPalette(const std::uint8_t* source, std::uint8_t* destination, int width, int height,
                            int source_stride, int destination_stride);

// The help server's palette display path: the fixed palette of MatchPaletteColour as stored
// for it (entry 9 is (166, 202, 240)), and a serpentine Floyd-Steinberg diffusion onto it that
// spreads each pixel's error (7/16 along the row; 3/16, 5/16 and 1/16 to the next row) in
// place in the 24-bit source rows and writes one index byte per pixel.
const std::array<PALETTEENTRY, 256>& GetHelpPaletteEntries();
void DitherToFixedPalette(std::uint8_t* source, std::uint8_t* destination, int width, int height, int source_stride,
                          int destination_stride);

// Exchanges bytes 0 and 2 of each 4-byte entry and clears byte 3 (RGBQUAD <-> PALETTEENTRY).
void SwapRedBlue(void* entries, int count);

namespace norv::foundation {

// One dither table entry: the palette-index code of a component and the error passed on.
struct DitherCode {
  std::uint8_t code;
  std::int8_t error;
};

struct DitherTables {
  // Luminance: entry s + 128 for s = R + G + B plus errors (-128..895).
  std::array<DitherCode, 1024> luminance;
  // Colour differences: entry u + 638 for u = 2B - R - G (first) and v = 2R - G - B (second).
  std::array<DitherCode, 2048> first_difference;
  std::array<DitherCode, 2048> second_difference;
};

const DitherTables& GetDitherTables();

}  // namespace norv::foundation
