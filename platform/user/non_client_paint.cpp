// The default painting of the non-client area: borders, dialog frames, sizing frames, the client
// edge, and the caption bar with its title and close box.
#include <algorithm>

#include "user/controls/control_common.h"
#include "user/message_queue.h"
#include "user/window_tree.h"

namespace norv::platform::user {

namespace {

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
  SelectObject(dc, old);
  DeleteObject(font);
}

// A bar's track with its thumb where the position stands in the range.
void paint_scroll_bar(HDC dc, const RECT& track, const Window::ScrollBar& state, bool vertical) {
  fill_system(dc, track, COLOR_SCROLLBAR);
  const int length = vertical ? track.bottom - track.top : track.right - track.left;
  const int thumb = std::min(length, kScrollBarSize);
  const int span = std::max(1, std::abs(state.max - state.min));
  const int offset = (length - thumb) * std::clamp(state.pos - std::min(state.min, state.max), 0, span) / span;
  RECT box = vertical ? RECT{track.left, track.top + offset, track.right, track.top + offset + thumb}
                      : RECT{track.left + offset, track.top, track.left + offset + thumb, track.bottom};
  fill_system(dc, box, COLOR_BTNFACE);
  raised_frame(dc, box);
}

}  // namespace

void paint_frame(HWND hwnd, bool active) {
  DWORD style = 0, ex_style = 0;
  RECT whole{}, client{};
  std::string title;
  Window::ScrollBar bars[2];
  {
    auto lock = tree_lock();
    auto w = find_window(hwnd);
    if (!w || !w->visible() || !has_frame(*w)) return;
    style = w->style;
    ex_style = w->ex_style;
    whole = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    client = rect_offset(w->client, -w->rect.left, -w->rect.top);
    title = w->text;
    bars[0] = w->scroll[0];
    bars[1] = w->scroll[1];
  }
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT r = whole;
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
  if ((style & WS_CAPTION) == WS_CAPTION) {
    int height = (ex_style & WS_EX_TOOLWINDOW) ? 14 : 18;
    RECT bar{r.left, r.top, r.right, r.top + height};
    paint_caption(dc, bar, title, active, (style & WS_SYSMENU) != 0);
    fill_system(dc, RECT{r.left, bar.bottom, r.right, bar.bottom + 1}, COLOR_BTNFACE);
  }
  // The bars sit inside the client edge, beside and below the client area.
  RECT inner = client;
  if (bars[1].shown) {
    paint_scroll_bar(dc, RECT{client.right, client.top, client.right + kScrollBarSize, client.bottom}, bars[1], true);
    inner.right += kScrollBarSize;
  }
  if (bars[0].shown) {
    paint_scroll_bar(dc, RECT{client.left, client.bottom, client.right, client.bottom + kScrollBarSize}, bars[0], false);
    inner.bottom += kScrollBarSize;
  }
  if (bars[0].shown && bars[1].shown)
    fill_system(dc, RECT{client.right, client.bottom, inner.right, inner.bottom}, COLOR_BTNFACE);
  if (ex_style & WS_EX_CLIENTEDGE) sunken_frame(dc, RECT{inner.left - 2, inner.top - 2, inner.right + 2, inner.bottom + 2});
  ReleaseDC(hwnd, dc);
}

}  // namespace norv::platform::user
