// Laying out a string of a glyph font: the pen moves in 1/256 pixel from half a pixel in, so
// that glyph positions round to nearest; each glyph becomes one rectangle copied from the atlas.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "win/types.h"
#include "zxr/kernels/glyph_chars.h"
#include "zxr/zxr_font.h"

namespace zxr {

// One glyph (or the part of it that is drawn): destination pixel (x, y), the glyph pixel
// (sourceX, sourceY) that lands there, and the size of the part.
struct GlyphPiece {
  const ZxrGlyph* glyph;
  LONG x;
  LONG y;
  LONG sourceX;
  LONG sourceY;
  LONG width;
  LONG height;
  LONG stride = 0;  // of the atlas that holds the glyph
};

// The rectangle of the destination that may be written: [0, width) x [0, height).
struct DrawBounds {
  LONG width;
  LONG height;
};

// Cuts a piece to the bounds; false when nothing of it is left.
bool clip_piece(GlyphPiece& piece, DrawBounds bounds);

// The metrics and glyph that draw one character.
struct FontEntry {
  const ZxrGlyphMetrics* metrics;
  const ZxrGlyph* glyph;
  LONG stride;  // of the atlas that holds the glyph
  bool extra;   // an extra glyph: the font's top and bottom need not hold it
};

// A character's entry (see pick_entry).
FontEntry entry_of(const ZxrFont& font, char32_t c);

// The glyphs of `text` with its line top at row y and the pen starting at column x, each clipped
// to the bounds, in string order.
template <class Visit>
void lay_out_line(const ZxrFont& font, std::string_view text, LONG x, LONG y, DrawBounds bounds, Visit&& visit) {
  long long pen = 127;
  for_each_char(text, [&](char32_t c, std::size_t) {
    const FontEntry e = entry_of(font, c);
    const ZxrGlyphMetrics& m = *e.metrics;
    const ZxrGlyph& g = *e.glyph;
    if (g.pixels != nullptr) {
      GlyphPiece piece{&g, static_cast<LONG>(x + ((pen + m.left) >> 8)), y + m.top, 0, 0, g.width, g.height,
                       e.stride};
      if (clip_piece(piece, bounds)) visit(piece);
    }
    pen += m.left + m.advance;
    return true;
  });
}

// The glyphs of the part of `text` inside `window` (relative to the string's origin: the line
// top at the pen's start), with the window's top-left at (x, y); clipped to the bounds too.
template <class Visit>
void lay_out_window(const ZxrFont& font, std::string_view text, LONG x, LONG y, const RECT& window,
                    DrawBounds bounds, Visit&& visit) {
  const long long windowWidth = static_cast<long long>(window.right) - window.left;
  const long long lineTop = static_cast<long long>(y) - window.top;
  // Glyphs are cut in height only when some glyph of the font reaches outside the window.
  const bool cutRows = font.top < window.top || font.bottom > window.bottom;
  long long pen = 127 - static_cast<long long>(window.left) * 256;
  for_each_char(text, [&](char32_t c, std::size_t) {
    const FontEntry e = entry_of(font, c);
    const ZxrGlyphMetrics& m = *e.metrics;
    const ZxrGlyph& g = *e.glyph;
    const long long column = (pen + m.left) >> 8;
    pen += m.left + m.advance;
    if (g.pixels == nullptr) return true;
    if (column >= windowWidth) return false;

    long long firstRow = m.top, endRow = static_cast<long long>(m.top) + g.height;
    // A glyph beyond the byte codes may reach past the font's own top and bottom.
    if (cutRows || e.extra) {
      firstRow = std::max<long long>(firstRow, window.top);
      endRow = std::min<long long>(endRow, window.bottom);
      if (endRow <= firstRow) return true;
    }
    long long sourceX = 0, destination = column, width = g.width;
    if (column < 0) {
      if (column + g.width <= 0) return true;
      sourceX = -column;
      destination = 0;
      width = std::min<long long>(column + g.width, windowWidth);
    } else {
      width = std::min<long long>(g.width, windowWidth - column);
    }
    GlyphPiece piece{&g,
                     static_cast<LONG>(x + destination),
                     static_cast<LONG>(lineTop + firstRow),
                     static_cast<LONG>(sourceX),
                     static_cast<LONG>(firstRow - m.top),
                     static_cast<LONG>(width),
                     static_cast<LONG>(endRow - firstRow),
                     e.stride};
    if (clip_piece(piece, bounds)) visit(piece);
    return true;
  });
}

// Width in whole pixels of `text`: the sum of left bearings and advances rounded up.
LONG measure_text(const ZxrFont& font, std::string_view text);

// Number of bytes of the leading characters of `text` whose advances stay below `width` pixels.
LONG fit_text(const ZxrFont& font, std::string_view text, LONG width);

}  // namespace zxr
