// DrawTextA: lines, word breaks, alignment, tabs, mnemonic prefixes, ellipses and measuring.
#include <cstring>
#include <string>

#include "gdi/raster.h"
#include "gdi/text.h"

using namespace norv::gdi;

namespace {

struct Line {
  std::string text;
  int prefix_at = -1;  // byte index of the character to underline
};

// Splits the text into lines at CR, LF and CR LF (all one line with DT_SINGLELINE) and
// removes mnemonic prefixes, remembering which character they mark.
std::vector<Line> split_lines(std::string_view text, UINT format) {
  // Starting with one line means empty text still gives a line, and a break at the very end gives
  // an empty last one.
  std::vector<Line> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if ((c == '\r' || c == '\n') && !(format & DT_SINGLELINE)) {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
      continue;
    }
    // On a single line the break characters vanish without leaving a space, so "a", CR, LF, "b"
    // becomes "ab".
    if ((c == '\r' || c == '\n')) continue;
    if (c == '&' && !(format & DT_NOPREFIX)) {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        lines.back().text.push_back('&');
        ++i;
      } else if (i + 1 < text.size()) {
        // The index counts bytes of the stripped text: "Save &As" becomes "Save As" with the mark
        // at 5. A later prefix in the same line replaces an earlier one, and a lone one at the
        // very end of the text is dropped.
        lines.back().prefix_at = static_cast<int>(lines.back().text.size());
      }
      continue;
    }
    if (c == '\t' && (format & DT_EXPANDTABS)) {
      // At least one space is added, then more up to the next multiple of 8 bytes: "ab" grows to
      // 8, and a text of exactly 8 grows to 16.
      do lines.back().text.push_back(' '); while (lines.back().text.size() % 8 != 0);
      continue;
    }
    lines.back().text.push_back(c);
  }
  return lines;
}

}  // namespace

// Splits, wraps and shortens the text first, then either measures or paints the resulting lines.
// The work is done in device units; only the rectangle written for DT_CALCRECT and the returned
// height are converted back to logical units. A zero return stands for failure.
int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
  auto ctx = dc_get(dc);
  if (!ctx || !rect || (!text && length != 0)) return 0;
  auto font = dc_font(*ctx);
  if (!font) return 0;
  // A null text got past the check only with length 0, so strlen is not reached with it.
  std::string_view all(text ? text : "", length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
  const TEXTMETRICA& tm = font->metrics();
  int line_height = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  RECT box = ctx->rect_to_device(*rect);
  const int box_width = box.right - box.left;
  auto width_of = [&](std::string_view s) { return layout_text(*ctx, *font, s).width; };

  // Word wrapping.
  std::vector<Line> lines;
  for (Line& line : split_lines(all, format)) {
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE) || width_of(line.text) <= box_width) {
      lines.push_back(std::move(line));
      continue;
    }
    std::string_view rest = line.text;
    int offset = 0;
    while (!rest.empty()) {
      std::size_t end = rest.size();
      if (width_of(rest) > box_width) {
        // The longest prefix that ends before a space and fits; a lone long word stays whole.
        std::size_t best = std::string_view::npos;
        // The scan does not stop at the first fit, so the last space whose prefix fits wins.
        for (std::size_t i = 0; i < rest.size(); ++i) {
          if (rest[i] == ' ' && width_of(rest.substr(0, i)) <= box_width) best = i;
        }
        // When no prefix fits, the line breaks at the first space, or takes all that is left if
        // there is none.
        if (best == std::string_view::npos) best = rest.find(' ');
        end = best == std::string_view::npos ? rest.size() : best;
      }
      Line piece{std::string(rest.substr(0, end)), -1};
      // The mark moves to the piece that contains it. "Open &File" has it at 5; if the line breaks
      // after "Open", the second piece starts at offset 5 and its mark is at 0.
      if (line.prefix_at >= offset && line.prefix_at < offset + static_cast<int>(end)) piece.prefix_at = line.prefix_at - offset;
      lines.push_back(std::move(piece));
      // Spaces at the break belong to neither piece, but they still count in the offset so that
      // the mark stays aligned.
      std::size_t next = end;
      while (next < rest.size() && rest[next] == ' ') ++next;
      offset += static_cast<int>(next);
      rest.remove_prefix(next);
      if (end == 0 && next == 0) break;
    }
  }
  // A box of negative width is too narrow even for an empty line, which then yields no piece. One
  // line is still needed for the height.
  if (lines.empty()) lines.emplace_back();

  if (format & DT_END_ELLIPSIS) {
    for (Line& line : lines) {
      if (width_of(line.text) <= box_width) continue;
      while (!line.text.empty() && width_of(line.text + "...") > box_width) line.text.pop_back();
      line.text += "...";
    }
  }

  int total_height = line_height * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& line : lines) widest = std::max(widest, width_of(line.text));
    // Two points are converted and subtracted because a size must not pick up the origin of the
    // mapping.
    POINT a = ctx->to_logical(POINT{box.left, box.top});
    POINT b = ctx->to_logical(POINT{box.left + widest, box.top + total_height});
    // Only the right and bottom edges change; the top left corner stays as the caller gave it, and
    // nothing is painted.
    rect->right = rect->left + (b.x - a.x);
    rect->bottom = rect->top + std::abs(b.y - a.y);
    return std::abs(b.y - a.y);
  }

  int y = box.top;
  if (format & DT_SINGLELINE) {
    // Vertical placement applies to single-line text alone, so one line height is enough to find
    // the top.
    if (format & DT_VCENTER) y = box.top + (box.bottom - box.top - line_height) / 2;
    else if (format & DT_BOTTOM) y = box.bottom - line_height;
  }
  const RECT* clip = (format & DT_NOCLIP) ? nullptr : &box;
  Painter painter(*ctx);
  for (const Line& line : lines) {
    TextRun run = layout_text(*ctx, *font, line.text);
    int x = box.left;
    if (format & DT_CENTER) x = box.left + (box_width - run.width) / 2;
    else if (format & DT_RIGHT) x = box.right - run.width;
    int baseline = y + tm.tmAscent;
    if (ctx->state.bk_mode == OPAQUE && painter.ready()) {
      std::uint32_t back = painter.pixel_of(ctx->state.bk_colour);
      // The background covers the font height without the external leading, which stays unpainted
      // between lines.
      for (int row = y; row < y + tm.tmHeight; ++row) {
        int l = x, r = x + run.width;
        if (clip) { l = std::max<int>(l, clip->left); r = std::min<int>(r, clip->right); }
        if (!clip || (row >= clip->top && row < clip->bottom)) painter.solid_span(row, l, r, back, R2_COPYPEN);
      }
    }
    draw_run(*ctx, *font, run, x, baseline, clip);
    if (line.prefix_at >= 0 && painter.ready()) {
      // The underline starts where the text before the mark ends, so that prefix is laid out again
      // to learn its width.
      TextRun before = layout_text(*ctx, *font, std::string_view(line.text).substr(0, static_cast<std::size_t>(line.prefix_at)));
      TextRun mark = layout_text(*ctx, *font, std::string_view(line.text).substr(static_cast<std::size_t>(line.prefix_at), 1));
      int ux = x + before.width;
      std::uint32_t v = painter.pixel_of(ctx->state.text_colour);
      int uy = baseline + 1;
      if (!clip || (uy >= clip->top && uy < clip->bottom))
        painter.solid_span(uy, clip ? std::max<int>(ux, clip->left) : ux,
                           clip ? std::min<int>(ux + mark.width, clip->right) : ux + mark.width, v, R2_COPYPEN);
    }
    y += line_height;
  }
  // For centred or bottom text the height reaches from the top of the box to the end of the text.
  // In a box 40 high with a line of 16, y starts at 12 and ends at 28, so 28 is reported.
  int height_device = (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? y - box.top : total_height;
  POINT a = ctx->to_logical(POINT{0, 0}), b = ctx->to_logical(POINT{0, height_device});
  return std::abs(b.y - a.y);
}
