#include "text_layout.h"

#include <algorithm>
#include <limits>

namespace zxr {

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

LONG measure_text(const ZxrFont& font, std::string_view text) {
  long long sum = 255;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const ZxrGlyphMetrics& m = font.metrics[code_at(text, i)];
    sum += m.left + m.advance;
  }
  return static_cast<LONG>(std::clamp<long long>(sum >> 8, std::numeric_limits<LONG>::min(),
                                                 std::numeric_limits<LONG>::max()));
}

LONG fit_text(const ZxrFont& font, std::string_view text, LONG width) {
  if (width <= 0) return 0;
  const long long limit = static_cast<long long>(width) * 256;
  long long sum = 255;
  LONG count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const ZxrGlyphMetrics& m = font.metrics[code_at(text, i)];
    sum += m.left + m.advance;
    if (sum >= limit) break;
    ++count;
  }
  return count;
}

}  // namespace zxr
