// Where the characters of a text go with a glyph font: measuring and fitting (the pen from 255,
// in 1/256 pixels), plain lines (the pen from 0), lines cut to a box and text wrapped at spaces.
// Drawing is left to the caller, one piece of a glyph image at a time.
#pragma once

#include <functional>
#include <string_view>

#include "binsrv/draw_surface.h"
#include "zxr/kernels/glyph_chars.h"

namespace binsrv {

// Part of a glyph image and the destination pixel of its top-left.
struct GlyphPiece {
  const BinGlyphImage* image;
  LONG sourceX;
  LONG sourceY;
  LONG width;
  LONG height;
  LONG x;
  LONG y;
  LONG stride = 0;  // of the pixel block that holds the image
};
using PieceSink = std::function<void(const GlyphPiece&)>;

// The placement and image that draw one character.
struct FontEntry {
  const BinGlyphPlacement* placement;
  const BinGlyphImage* image;
  LONG stride;  // of the pixel block that holds the image
  bool extra;   // an extra glyph: the font's minimum top and maximum bottom need not hold it
};

// A character's entry (see zxr::pick_entry).
FontEntry entry_of(const BinGlyphFont& font, char32_t c);

// Bytes of the whole characters taken while the pen stays below maximumWidth x 256, the one that
// reaches the limit (or the terminating zero, one byte) included; 0 when the limit is 255 or
// less.
LONG fit_text(const BinGlyphFont& font, const char* text, LONG maximumWidth);
// Pixels from the first pen position to the last character's image's right edge.
LONG measure_text(const BinGlyphFont& font, std::string_view text);
// One line with its pen origin at x and the line's top at y, unclipped.
void lay_out_line(const BinGlyphFont& font, std::string_view text, LONG x, LONG y, const PieceSink& sink);
// The part of a line inside `box` (columns from the pen origin, rows from the line's top), with
// the box's top-left at (x, y).
void lay_out_clipped(const BinGlyphFont& font, std::string_view text, LONG x, LONG y, const RECT& box,
                     const PieceSink& sink);
// Lines no wider than maximumWidth, broken at spaces (or anywhere in a word without one), each
// cut to what is left of the box below the lines before it.
void lay_out_wrapped(const BinGlyphFont& font, std::string_view text, LONG x, LONG y, const RECT& box,
                     LONG maximumWidth, const PieceSink& sink);

}  // namespace binsrv
