// Glyph fonts of the raster: anti-aliased glyphs packed side by side in one 32-bit atlas, with
// horizontal metrics in 1/256 pixel so that strings advance with sub-pixel precision.
// A font is made by IZXR::CreateFont and given back to IZXR::FreeFont; callers only read it.
// The text operations draw only inside the surface they are given: every glyph is cut to the
// surface's width and height, so the surface record must carry its real size.
#pragma once

#include <cstdint>

#include "win/types.h"

// 256 bytes, one per character code; a non-zero byte means the code is wanted.
inline constexpr int ZXR_CHARACTER_CODES = 256;
// Glyphs beyond the wanted byte codes (see ZxrFont's extra entries).
inline constexpr int ZXR_EXTRA_GLYPHS = 257;

// Per-code metrics. Codes outside the character set are all zero (they neither draw nor advance).
struct ZxrGlyphMetrics {
  std::int16_t left;     // left bearing, 1/256 pixel
  std::int16_t top;      // pixels below the line's top
  std::int16_t advance;  // advance after the left bearing, 1/256 pixel
  std::int16_t bottom;   // pixels below the line's top
};
static_assert(sizeof(ZxrGlyphMetrics) == 8);

struct ZxrGlyph {
  BYTE* pixels;          // the glyph's top-left pixel in the atlas; null when the code has no glyph
  std::uint16_t width;   // pixels
  std::uint16_t height;  // rows
};

struct ZxrFont {
  ZxrGlyphMetrics metrics[ZXR_CHARACTER_CODES];
  ZxrGlyph glyphs[ZXR_CHARACTER_CODES];
  BYTE* atlas;        // a 32-bit buffer with alpha made like IZXR::CreateBuffer32's
  LONG pixelFormat;   // ZXR_FORMAT_ARGB32 (ZXR_FORMAT_RGB24 glyphs are drawn too, never made)
  LONG atlasStride;   // atlas width x 4
  LONG atlasWidth;    // pixels: the sum of the glyph widths
  LONG atlasHeight;   // rows
  LONG unused[2];
  LONG top;     // smallest top of all glyphs; starts at the requested height
  LONG bottom;  // largest bottom of all glyphs; starts at 0
  // Text is UTF-8. A font whose set wants every code from 32 to 126 also carries, in an atlas of
  // their own, the characters of codes 128-255 that the set did not want (entry code - 128),
  // those of U+0100-U+017F that code page 1252 lacks (entry 128 + character - U+0100) and a
  // replacement mark (entry 256) that draws for a character beyond ASCII the font lacks. The
  // byte code tables, the atlas, top and bottom above stay as the wanted codes make them. Other
  // fonts keep these fields zero.
  ZxrGlyphMetrics extraMetrics[ZXR_EXTRA_GLYPHS];
  ZxrGlyph extraGlyphs[ZXR_EXTRA_GLYPHS];
  BYTE* extraAtlas;      // made like the atlas; null when there is no extra glyph
  LONG extraAtlasStride;
};
