/*
 * Cuts glyph rectangles to the drawing bounds, finds the font entry of a character, and measures
 * strings in 1/256 pixel. Measuring and fitting add up the same left and advance values, so their
 * results agree.
 */
#include "text_layout.h"

#include <algorithm>
#include <limits>

namespace zxr {

// Cutting on the left moves the source by the same amount, so the remaining glyph pixels stay
// where they were: x -3 and width 10 become x 0, sourceX 3 and width 7. The position is zeroed
// last because both adjustments need its old value.
bool clip_piece(GlyphPiece& piece, DrawBounds bounds) {
  if (piece.x < 0) {
    piece.sourceX -= piece.x;
    piece.width += piece.x;
    piece.x = 0;
  }
  if (piece.y < 0) {
    piece.sourceY -= piece.y;
    piece.height += piece.y;
    piece.y = 0;
  }
  piece.width = static_cast<LONG>(std::min<long long>(piece.width, static_cast<long long>(bounds.width) - piece.x));
  piece.height = static_cast<LONG>(std::min<long long>(piece.height, static_cast<long long>(bounds.height) - piece.y));
  return piece.width > 0 && piece.height > 0;
}

FontEntry entry_of(const ZxrFont& font, char32_t c) {
  return pick_entry<FontEntry>(
      c, [&](int code) { return FontEntry{&font.metrics[code], &font.glyphs[code], font.atlasStride, false}; },
      [&](int entry) {
        return FontEntry{&font.extraMetrics[entry], &font.extraGlyphs[entry], font.extraAtlasStride, true};
      },
      // A character the font has either draws or moves the pen (a no-break space only moves it).
      [](const FontEntry& e) { return e.glyph->pixels != nullptr || e.metrics->left != 0 || e.metrics->advance != 0; });
}

LONG measure_text(const ZxrFont& font, std::string_view text) {
  // Starting at 255 makes the final shift round up: 256 gives 1 pixel, 257 gives 2, and an empty
  // string gives 0.
  long long sum = 255;
  for_each_char(text, [&](char32_t c, std::size_t) {
    const ZxrGlyphMetrics& m = *entry_of(font, c).metrics;
    sum += m.left + m.advance;
    return true;
  });
  return static_cast<LONG>(std::clamp<long long>(sum >> 8, std::numeric_limits<LONG>::min(),
                                                 std::numeric_limits<LONG>::max()));
}

LONG fit_text(const ZxrFont& font, std::string_view text, LONG width) {
  if (width <= 0) return 0;
  const long long limit = static_cast<long long>(width) * 256;
  long long sum = 255;
  std::size_t count = 0;
  for_each_char(text, [&](char32_t c, std::size_t bytes) {
    const ZxrGlyphMetrics& m = *entry_of(font, c).metrics;
    sum += m.left + m.advance;
    // Stops before the rounded-up width would reach `width`: for 10 pixels the advances may total
    // at most 2304, which is 9 pixels.
    if (sum >= limit) return false;
    count += bytes;
    return true;
  });
  return static_cast<LONG>(std::min<std::size_t>(count, std::numeric_limits<LONG>::max()));
}

}  // namespace zxr
