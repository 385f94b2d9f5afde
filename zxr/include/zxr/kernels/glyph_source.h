// Where glyph fonts get their characters: the system's 1-bit outline bitmaps asked at sixteen
// times the wanted size, read in 16 x 16 cells per output pixel. The graphics library and the
// bin browser build different atlases from the same outlines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "win/gdi.h"

namespace zxr {

// The system's answer for one character, in sixteen-fold pixels.
struct GlyphOutline {
  UINT boxWidth = 0;   // black box
  UINT boxHeight = 0;
  LONG originX = 0;    // black box's top-left relative to the pen on the baseline, y upwards
  LONG originY = 0;
  LONG cellIncrement = 0;  // horizontal advance of the pen
};

// Where the outlines come from (the system's fonts; made-up ones in tests). A code below 256 is a
// byte of the system font's code page (1252); from 256 on it is the character itself.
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

// Sixteenths split into whole pixels and a phase of 0-15, rounding downwards, so that a glyph
// reaching above the line's top keeps its top rows.
constexpr long long floor_div16(long long v) { return v >= 0 ? v / 16 : -((15 - v) / 16); }
constexpr long long floor_mod16(long long v) { return v - floor_div16(v) * 16; }

// A 1-bit outline bitmap read as if `phase` zero rows stood above it and zero rows below it.
class OutlineCells {
 public:
  OutlineCells(std::span<const std::uint8_t> bits, std::size_t rowBytes, LONG rows, LONG phase)
      : bits_(bits), rowBytes_(rowBytes), rows_(rows), phase_(phase) {}

  // Set bits in the first `rowsCounted` rows (at most 16) of the 16 x 16 cell behind output
  // pixel (row, column).
  unsigned count(LONG row, LONG column, LONG rowsCounted = 16) const;

 private:
  std::span<const std::uint8_t> bits_;
  std::size_t rowBytes_;
  LONG rows_;
  LONG phase_;
};

// The system weight for a font weight of 25 (thin), 50 (normal) or 75 (bold); any other value
// counts in hundreds.
LONG system_font_weight(LONG weight);

// The logical font asked of the system: sixteen times the height, ANSI characters, the face name
// cut to the 31 characters a description holds.
LOGFONTA describe_glyph_font(const char* faceName, LONG height, LONG weight);

// Selects the system font of that description into a private memory device context and hands
// its outlines and the font's ascent (sixteen-fold pixels) to `build`, whose result it returns.
// Failures: ZXR_E_FONT_DC, ZXR_E_FONT_CREATE, ZXR_E_FONT_SELECT (selection or metrics).
HRESULT with_system_glyphs(const char* faceName, LONG height, LONG weight,
                           const std::function<HRESULT(GlyphSource& glyphs, LONG ascent16)>& build);

}  // namespace zxr
