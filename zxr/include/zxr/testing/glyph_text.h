// Text drawn by the graphics library's glyph fonts into a picture in memory, as the programs draw
// their names: for comparing a screenshot of a drawn name with what the font makes of the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace zxr::testing {

// 24-bit pixels: rows of width x 3 bytes (blue, green, red), top row first, no padding.
struct TextPicture {
  LONG width = 0;
  LONG height = 0;
  std::vector<std::uint8_t> pixels;

  // The colour at (x, y) as 0xRRGGBB.
  std::uint32_t pixel(LONG x, LONG y) const;
};

struct GlyphTextStyle {
  std::string face = "Arial";
  LONG height = 12;                      // pixels
  LONG weight = 50;                      // 25 thin, 50 normal, 75 bold
  std::uint32_t colour = 0x000000;       // the text, 0xRRGGBB
  std::uint32_t background = 0xFFFFFF;   // 0xRRGGBB
};

// `text` (UTF-8) drawn with a glyph font of the default character set: the pen starts at column
// `margin` and the line's top is row `margin`; the picture is the text's measured width and the
// font's bottom, plus the margin on every side. nullopt when the font cannot be made.
std::optional<TextPicture> draw_glyph_text(std::string_view text, const GlyphTextStyle& style = {}, LONG margin = 2);

// Where `part` lies in `whole` with every channel within `tolerance` (top-left, scanning rows top
// down), or nullopt.
struct PictureSpot {
  LONG x;
  LONG y;
};
std::optional<PictureSpot> find_picture(const TextPicture& whole, const TextPicture& part, int tolerance = 0);

}  // namespace zxr::testing
