/*
 * Finds the glyph entry of each character and walks a pen along the text to fit, measure or place
 * it. When placing, an entry's left offset moves the pen before the image is put down and its
 * advance moves it afterwards, so a character without pixels still takes room. Wrapping gathers
 * characters until the pen passes the width, then hands the finished line to the clipped layout,
 * which cuts it to the room that remains. The font is only read, and no state outlives a call.
 */
#include "text/text_layout.h"

#include <algorithm>
#include <string>

namespace binsrv {

namespace {

LONG step_of(const BinGlyphFont& font, char32_t c) {
  const BinGlyphPlacement& p = *entry_of(font, c).placement;
  return LONG{p.left} + p.advance;
}

}  // namespace

FontEntry entry_of(const BinGlyphFont& font, char32_t c) {
  // Byte codes and extra glyphs have separate pixel blocks, so each entry carries the stride of
  // its own block.
  return zxr::pick_entry<FontEntry>(
      c, [&](int code) { return FontEntry{&font.placement[code], &font.images[code], font.blockStride, false}; },
      [&](int entry) {
        return FontEntry{&font.extraPlacement[entry], &font.extraImages[entry], font.extraBlockStride, true};
      },
      // A character the font has either draws or moves the pen (a no-break space only moves it).
      [](const FontEntry& e) {
        return e.image->pixels != nullptr || e.placement->left != 0 || e.placement->advance != 0;
      });
}

LONG fit_text(const BinGlyphFont& font, const char* text, LONG maximumWidth) {
  const long long limit = static_cast<long long>(maximumWidth) * 256;
  if (limit <= 255) return 0;
  const std::string_view whole(text);
  // Starting at 255 rounds a part pixel up. With maximumWidth 10 the limit is 2560; steps of 1024
  // take the pen through 1279 and 2303 to 3327, so three characters are taken.
  long long pen = 255;
  std::size_t taken = 0;
  while (pen < limit) {
    if (taken >= whole.size()) {
      ++taken;  // the terminating zero
      break;
    }
    const norv::platform::TextChar c = norv::platform::char_at(whole, taken);
    taken += c.bytes;
    pen += step_of(font, c.code);
  }
  return static_cast<LONG>(taken);
}

LONG measure_text(const BinGlyphFont& font, std::string_view text) {
  LONG pen = 255;
  char32_t last = 0;
  zxr::for_each_char(text, [&](char32_t c, std::size_t) {
    pen += step_of(font, c);
    last = c;
    return true;
  });
  // The last character counts by its image width instead of its advance. Two characters with left
  // 0, advance 1024 and width 5 give (2303 - 1024) >> 8 = 4, plus 5, so 9. An empty text leaves
  // `last` at 0 and is measured by that character's entry.
  const FontEntry l = entry_of(font, last);
  return ((pen - l.placement->advance) >> 8) + l.image->width;
}

void lay_out_line(const BinGlyphFont& font, std::string_view text, LONG x, LONG y, const PieceSink& sink) {
  LONG pen = 0;
  zxr::for_each_char(text, [&](char32_t c, std::size_t) {
    const FontEntry e = entry_of(font, c);
    const BinGlyphPlacement& p = *e.placement;
    const BinGlyphImage& image = *e.image;
    pen += p.left;
    if (image.pixels != nullptr) sink({&image, 0, 0, image.width, image.height, x + (pen >> 8), y + p.top, e.stride});
    pen += p.advance;
    return true;
  });
}

void lay_out_clipped(const BinGlyphFont& font, std::string_view text, LONG x, LONG y, const RECT& box,
                     const PieceSink& sink) {
  const LONG visibleWidth = box.right - box.left;
  const bool wholeHeight = font.minimumTop >= box.top && font.maximumBottom <= box.bottom;
  // The pen is relative to the box's left edge. With box.left 10, an image 6 wide at pixel 8 gets
  // column -2: two columns are hidden and the other four start at x.
  LONG pen = -box.left * 256;
  zxr::for_each_char(text, [&](char32_t c, std::size_t) {
    const FontEntry e = entry_of(font, c);
    const BinGlyphPlacement& p = *e.placement;
    const BinGlyphImage& image = *e.image;
    pen += p.left;
    const LONG column = pen >> 8;
    if (column >= visibleWidth) return false;
    // A glyph beyond the byte codes may reach past the font's minimum top and maximum bottom.
    const bool whole = wholeHeight && !e.extra;
    const LONG hidden = std::max<LONG>(0, -column);
    const LONG firstRow = whole ? 0 : std::max<LONG>(0, box.top - p.top);
    const LONG endRow = whole ? image.height : std::min<LONG>(image.height, box.bottom - p.top);
    const LONG endColumn = std::min<LONG>(image.width, visibleWidth - column);
    if (image.pixels != nullptr && hidden < endColumn && firstRow < endRow) {
      sink({&image, hidden, firstRow, endColumn - hidden, endRow - firstRow, x + column + hidden,
            y + p.top + firstRow - box.top, e.stride});
    }
    pen += p.advance;
    return true;
  });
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
    // The first line loses room.top rows, later ones none. With minimumTop 2, maximumBottom 14 and
    // a box from 5 to 40, y moves by 11, then by 16 a line, and 24 rows are left after the first.
    y += (font.maximumBottom - room.top) + font.minimumTop;
    room.bottom -= font.maximumBottom + font.minimumTop;
    room.top = 0;
    return room.bottom >= 1;
  };
  bool stopped = false;
  std::size_t at = 0;
  zxr::for_each_char(text, [&](char32_t c, std::size_t bytes) {
    const std::string_view character = text.substr(at, bytes);
    at += bytes;
    pen += step_of(font, c);
    if (pen > limit) {
      // Not even one character fits on an empty line, so the layout ends here rather than loop
      // without progress.
      if (buffer.size() == lineStart) {
        stopped = true;
        return false;
      }
      std::string line;
      if (!spaceSeen) {
        line = buffer.substr(lineStart);
        buffer.clear();
        lineStart = 0;
        pen = 0;
      } else {
        // The word after the space moves to the next line with its width. At 1024 a character and
        // a limit of 4608, "ab cd" overflows at d with the pen at 5120; "ab" is drawn and 5120 -
        // 3072 = 2048 remains for "cd".
        line = buffer.substr(lineStart, spaceAt - lineStart);
        lineStart = spaceAt + 1;
        pen -= penAtSpace;
      }
      spaceSeen = false;
      if (!finish_line(line)) {
        stopped = true;
        return false;
      }
    }
    if (c == ' ') {
      if (buffer.size() == lineStart) return true;  // leading spaces are dropped
      spaceSeen = true;
      spaceAt = buffer.size();
      penAtSpace = pen;
    }
    buffer.append(character);
    return true;
  });
  // The last line never overflowed, so it is still in the buffer. After a stop it must not be
  // drawn.
  if (!stopped && buffer.size() > lineStart) finish_line(std::string_view(buffer).substr(lineStart));
}

}  // namespace binsrv
