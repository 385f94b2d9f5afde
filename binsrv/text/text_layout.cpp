#include "text/text_layout.h"

#include <algorithm>
#include <string>

namespace binsrv {

namespace {

int code_of(char c) { return static_cast<unsigned char>(c); }

LONG step_of(const BinGlyphFont& font, char c) {
  const BinGlyphPlacement& p = font.placement[code_of(c)];
  return LONG{p.left} + p.advance;
}

}  // namespace

LONG fit_text(const BinGlyphFont& font, const char* text, LONG maximumWidth) {
  const long long limit = static_cast<long long>(maximumWidth) * 256;
  if (limit <= 255) return 0;
  long long pen = 255;
  LONG taken = 0;
  while (pen < limit) {
    const char c = text[taken++];
    if (c == '\0') break;
    pen += step_of(font, c);
  }
  return taken;
}

LONG measure_text(const BinGlyphFont& font, std::string_view text) {
  LONG pen = 255;
  for (const char c : text) pen += step_of(font, c);
  const int last = text.empty() ? 0 : code_of(text.back());
  return ((pen - font.placement[last].advance) >> 8) + font.images[last].width;
}

void lay_out_line(const BinGlyphFont& font, std::string_view text, LONG x, LONG y, const PieceSink& sink) {
  LONG pen = 0;
  for (const char c : text) {
    const BinGlyphPlacement& p = font.placement[code_of(c)];
    const BinGlyphImage& image = font.images[code_of(c)];
    pen += p.left;
    if (image.pixels != nullptr) sink({&image, 0, 0, image.width, image.height, x + (pen >> 8), y + p.top});
    pen += p.advance;
  }
}

void lay_out_clipped(const BinGlyphFont& font, std::string_view text, LONG x, LONG y, const RECT& box,
                     const PieceSink& sink) {
  const LONG visibleWidth = box.right - box.left;
  const bool wholeHeight = font.minimumTop >= box.top && font.maximumBottom <= box.bottom;
  LONG pen = -box.left * 256;
  for (const char c : text) {
    const BinGlyphPlacement& p = font.placement[code_of(c)];
    const BinGlyphImage& image = font.images[code_of(c)];
    pen += p.left;
    const LONG column = pen >> 8;
    if (column >= visibleWidth) break;
    const LONG hidden = std::max<LONG>(0, -column);
    const LONG firstRow = wholeHeight ? 0 : std::max<LONG>(0, box.top - p.top);
    const LONG endRow = wholeHeight ? image.height : std::min<LONG>(image.height, box.bottom - p.top);
    const LONG endColumn = std::min<LONG>(image.width, visibleWidth - column);
    if (image.pixels != nullptr && hidden < endColumn && firstRow < endRow) {
      sink({&image, hidden, firstRow, endColumn - hidden, endRow - firstRow, x + column + hidden,
            y + p.top + firstRow - box.top});
    }
    pen += p.advance;
  }
}

void lay_out_wrapped(const BinGlyphFont& font, std::string_view text, LONG x, LONG y, const RECT& box,
                     LONG maximumWidth, const PieceSink& sink) {
  const long long limit = static_cast<long long>(maximumWidth) * 256;
  long long pen = 0;
  // The whole text's lines share one buffer, grown as needed (a line may be of any length).
  std::string buffer;
  std::size_t lineStart = 0;
  bool spaceSeen = false;
  std::size_t spaceAt = 0;
  long long penAtSpace = 0;
  RECT room = box;
  // Draws a finished line and moves below it; false when no room is left.
  const auto finish_line = [&](std::string_view line) {
    lay_out_clipped(font, line, x, y, room, sink);
    y += (font.maximumBottom - room.top) + font.minimumTop;
    room.bottom -= font.maximumBottom + font.minimumTop;
    room.top = 0;
    return room.bottom >= 1;
  };
  for (const char c : text) {
    pen += step_of(font, c);
    if (pen > limit) {
      if (buffer.size() == lineStart) return;
      std::string line;
      if (!spaceSeen) {
        line = buffer.substr(lineStart);
        buffer.clear();
        lineStart = 0;
        pen = 0;
      } else {
        line = buffer.substr(lineStart, spaceAt - lineStart);
        lineStart = spaceAt + 1;
        pen -= penAtSpace;
      }
      spaceSeen = false;
      if (!finish_line(line)) return;
    }
    if (c == ' ') {
      if (buffer.size() == lineStart) continue;  // leading spaces are dropped
      spaceSeen = true;
      spaceAt = buffer.size();
      penAtSpace = pen;
    }
    buffer.push_back(c);
  }
  if (buffer.size() > lineStart) finish_line(std::string_view(buffer).substr(lineStart));
}

}  // namespace binsrv
