// The default painting of the non-client area: borders, dialog frames, sizing frames, the client
// edge, and the caption bar with its title and close box.
#include <algorithm>

#include "user/controls/control_common.h"
#include "user/message_queue.h"
#include "user/scroll_bar_parts.h"
#include "user/window_tree.h"

namespace norv::platform::user {

namespace {

// Draws a window's frame from the outside in, through a window DC whose origin is the window's top
// left corner. paint_frame first copies the styles, rectangles, title and scroll bar parts under
// the tree lock and lets the lock go before it draws. Each border then shrinks one rectangle, and
// the caption takes the top of what is left. Scroll bars and the client edge are placed from the
// client rectangle instead. The helpers work from their arguments and the system colours and
// fonts, and touch no window state.
void paint_close_box(HDC dc, const RECT& box) {
  fill_system(dc, box, COLOR_BTNFACE);
  raised_frame(dc, box);
  // A cross, two pixels thick.
  int size = std::min(box.right - box.left, box.bottom - box.top) - 8;
  int x = box.left + (box.right - box.left - size) / 2, y = box.top + (box.bottom - box.top - size) / 2;
  COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  for (int i = 0; i < size; ++i) {
    for (int k = 0; k < 2; ++k) {
      SetPixel(dc, x + i + k, y + i, ink);
      SetPixel(dc, x + size - 1 - i + k, y + i, ink);
    }
  }
}

void paint_caption(HDC dc, const RECT& bar, const std::string& title, bool active, bool close_box) {
  fill_system(dc, bar, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  RECT text = bar;
  text.left += 4;
  if (close_box) {
    int height = bar.bottom - bar.top;
    // Two pixels wider than tall: a bar 18 high gives a box of 16 by 14.
    RECT box{bar.right - 2 - (height - 2), bar.top + 2, bar.right - 2, bar.bottom - 2};
    paint_close_box(dc, box);
    text.right = box.left - 2;
  }
  LOGFONTA lf{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  lf.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  draw_label(dc, title, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
             GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  // The font has to leave the DC before it is deleted, since GDI does not delete a selected one.
  SelectObject(dc, old);
  DeleteObject(font);
}

// A small filled triangle pointing along `direction` (0 up, 1 down, 2 left, 3 right) in `box`.
void paint_arrow_glyph(HDC dc, const RECT& box, int direction) {
  const int size = std::max(1, std::min(box.right - box.left, box.bottom - box.top) / 4);
  const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  for (int row = 0; row < size; ++row) {
    // Row 0 is the tip; each row further is one pixel wider on both sides.
    const int step = direction == 0 || direction == 2 ? row : size - 1 - row;
    // Centres the rows on the box. With size 4 an upward tip lies at -2 and its base, 7 pixels
    // wide, at 1; a downward one has them the other way round.
    const int at = step - size / 2;
    for (int k = -row; k <= row; ++k) {
      if (direction < 2) SetPixel(dc, cx + k, cy + at, ink);
      else SetPixel(dc, cx + at, cy + k, ink);
    }
  }
}

// A bar: its two arrows and the track between them with the thumb where the position stands.
void paint_scroll_bar(HDC dc, const ScrollBarParts& parts) {
  fill_system(dc, parts.bar, COLOR_SCROLLBAR);
  for (const RECT& box : {parts.back, parts.forward, parts.thumb}) {
    if (IsRectEmpty(&box)) continue;
    fill_system(dc, box, COLOR_BTNFACE);
    raised_frame(dc, box);
  }
  paint_arrow_glyph(dc, parts.back, parts.vertical ? 0 : 2);
  paint_arrow_glyph(dc, parts.forward, parts.vertical ? 1 : 3);
}

}  // namespace

void paint_frame(HWND hwnd, bool active) {
  DWORD style = 0, ex_style = 0;
  RECT whole{}, client{};
  std::string title;
  bool shown[2] = {false, false};
  ScrollBarParts parts[2];
  {
    auto lock = tree_lock();
    auto w = find_window(hwnd);
    if (!w || !w->visible() || !has_frame(*w)) return;
    style = w->style;
    ex_style = w->ex_style;
    whole = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    client = rect_offset(w->client, -w->rect.left, -w->rect.top);
    title = w->text;
    for (int which : {SB_HORZ, SB_VERT}) {
      shown[which] = w->scroll[which].shown;
      parts[which] = scroll_bar_parts(*w, which, w->scroll[which].drawn_pos());
    }
  }
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT r = whole;
  // A caption's style bits include WS_DLGFRAME and WS_BORDER, so the order of these tests decides:
  // a captioned window without WS_THICKFRAME gets the dialog frame. The widths come to 4, 3 and 1
  // pixels.
  if (style & WS_THICKFRAME) {
    raised_frame(dc, r);
    InflateRect(&r, -2, -2);
    FrameRect(dc, &r, system_brush(COLOR_BTNFACE));
    InflateRect(&r, -1, -1);
    FrameRect(dc, &r, system_brush(COLOR_BTNFACE));
    InflateRect(&r, -1, -1);
  } else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) {
    raised_frame(dc, r);
    InflateRect(&r, -2, -2);
    FrameRect(dc, &r, system_brush(COLOR_BTNFACE));
    InflateRect(&r, -1, -1);
  } else if (style & WS_BORDER) {
    FrameRect(dc, &r, system_brush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  // WS_CAPTION is two bits, and WS_BORDER alone would pass a plain non-zero test.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    int height = (ex_style & WS_EX_TOOLWINDOW) ? 14 : 18;
    RECT bar{r.left, r.top, r.right, r.top + height};
    paint_caption(dc, bar, title, active, (style & WS_SYSMENU) != 0);
    fill_system(dc, RECT{r.left, bar.bottom, r.right, bar.bottom + 1}, COLOR_BTNFACE);
  }
  // The bars sit inside the client edge, beside and below the client area.
  RECT inner = client;
  if (shown[SB_VERT]) {
    paint_scroll_bar(dc, parts[SB_VERT]);
    inner.right += kScrollBarSize;
  }
  if (shown[SB_HORZ]) {
    paint_scroll_bar(dc, parts[SB_HORZ]);
    inner.bottom += kScrollBarSize;
  }
  // The square where the two bars meet belongs to neither, so it is filled here.
  if (shown[SB_HORZ] && shown[SB_VERT])
    fill_system(dc, RECT{client.right, client.bottom, inner.right, inner.bottom}, COLOR_BTNFACE);
  if (ex_style & WS_EX_CLIENTEDGE) sunken_frame(dc, RECT{inner.left - 2, inner.top - 2, inner.right + 2, inner.bottom + 2});
  ReleaseDC(hwnd, dc);
}

}  // namespace norv::platform::user
