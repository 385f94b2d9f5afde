// Tracking the popup menu: its place on the screen, the screen under it with the body drawn on,
// its topmost window with the capture and focus, its message loop, and the choice reported to
// each chained menu's sink and as the answer.
#include <algorithm>
#include <atomic>

#include "control/modal_loop.h"
#include "ctlkit/render24.h"
#include "foundation/library_palette.h"
#include "lists/norv_popup_menu.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

// Centres the popup on at.x and pushes it back onto the screen. On a screen 800 wide, a popup of
// 200 with a shadow of 6 asked for at 780 starts at 680, would end at 886, and so moves to 594.
// The right and bottom limits come last, so a popup larger than the screen gets a negative origin.
POINT PlacePopup(SIZE screen, POINT at, SIZE size, long first_row_height, SIZE shadow) {
  LONG x = at.x - size.cx / 2;
  LONG y = at.y;
  // Puts the point at the middle of the first row's text; 4 is the top margin Measure leaves. A
  // height of 0 keeps the popup's top at the point.
  if (first_row_height > 0) y = LONG(y - 4 - first_row_height / 2);
  x = std::max<LONG>(x, 0);
  y = std::max<LONG>(y, 0);
  if (x + size.cx + shadow.cx > screen.cx) x = screen.cx - size.cx - shadow.cx;
  if (y + size.cy + shadow.cy > screen.cy) y = screen.cy - size.cy - shadow.cy;
  return POINT{x, y};
}

HRESULT NorvPopupMenu::Track(long x, long y, long* result) {
  if (result == nullptr) return E_POINTER;
  // One track at a time.
  if (hwnd_ != nullptr) return E_FAIL;
  const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // The chained menus are stacked in one window: heights add up, the widest sets the width. Their
  // hot rows are cleared because this window tracks them as well.
  SIZE total = Measure();
  for (NorvPopupMenu* menu = Next(this); menu != nullptr; menu = Next(menu)) {
    const SIZE size = menu->Measure();
    total.cy += size.cy;
    total.cx = std::max(total.cx, size.cx);
    menu->hot_ = -1;
    menu->closing_by_choice_ = false;
  }
  closing_by_choice_ = false;

  const SIZE shadow{look().shadow_x, look().shadow_y};
  long first_row = 0;
  // Taking off the 4 pixels of padding leaves the text height; an empty menu passes 0.
  if (items_) first_row = items_->row.bottom - items_->row.top - 4;
  const auto coordinate = [](long value) { return LONG(std::clamp<long>(value, -0x40000000L, 0x40000000L)); };
  const POINT at = PlacePopup(screen, POINT{coordinate(x), coordinate(y)}, total, first_row, shadow);
  LONG window_width = total.cx + shadow.cx + 4;
  if (window_width % 4 == 1) ++window_width;
  const LONG window_height = total.cy + shadow.cy + 4;
  HWND focus = GetFocus();

  // Copied before the window exists, so that the picture does not contain the menu. OnPaint draws
  // on clones of it.
  background_.reset();
  if (HDC screen_dc = GetDC(nullptr)) {
    background_ = std::make_unique<Dib>();
    background_->GetFromDC(screen_dc, at.x, at.y, window_width, window_height);
    ReleaseDC(nullptr, screen_dc);
    BITMAPINFOHEADER* header = &background_->GetInfo()->bmiHeader;
    BYTE* bits = background_->GetBits();
    const PopupLook& style = look();
    if (render_style_ == 1) {
      RenderMenuBody(header, bits, 0, 0, total.cx, total.cy, style.slab_colour, style.frame_colour, style.edge_rounding,
                     style.frame_size, style.shadow_alpha, style.frame_alpha);
    } else if (render_style_ == 2) {
      RenderMenuFrame(header, bits, 0, 0, total.cx, total.cy, style.slab_colour, style.edge_rounding, style.shadow_alpha);
    } else {
      RenderPopupSlab(header, bits, shadow.cx - 4, shadow.cy - 4, total.cx + 8, total.cy + 8, 0, 8, style.shadow_alpha, 1);
      if (render_engine_ != nullptr)
        render_engine_->DrawRoundBevel(header, bits, 0, 0, total.cx, total.cy, style.slab_colour, style.edge_rounding, 1,
                                       nullptr);
    }
  }

  AddRef();  // the window's, given back at WM_DESTROY
  // The object travels as the creation parameter, cast to the INorvPopup that WindowProc reads
  // back, so it already handles messages sent while the window is being created.
  HWND hwnd = CreateWindowExA(WS_EX_TOPMOST, kNorvPopupClass, kNorvPopupClass, WS_POPUP, at.x, at.y, window_width,
                              window_height, focus, nullptr, ComUtilsGetModuleInstance(), static_cast<INorvPopup*>(this));
  if (hwnd == nullptr) {
    Release();
    background_.reset();
    return E_FAIL;
  }
  hwnd_ = hwnd;
  RealizeLibraryPalette(hwnd);
  hot_ = -1;
  typed_.clear();
  done_ = false;
  ShowWindow(hwnd, SW_SHOW);
  HWND previous_focus = SetFocus(hwnd);
  saved_capture_ = SetCapture(hwnd);
  // ReportChoice still reads the items after WM_DESTROY has given back the window's reference.
  AddRef();  // held until the track ends

  // A move for another window (one that took the capture) cancels the menu.
  bool cancelled = false;
  RunModalLoop(done_, {}, [&](const MSG& msg) {
    if (msg.message != WM_MOUSEMOVE || msg.hwnd == hwnd) return true;
    hot_ = -1;
    cancelled = true;
    return false;
  });
  // A cancelled track can arrive here with the window still open; destroying it runs WM_DESTROY,
  // which returns the window's reference.
  if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  hwnd_ = nullptr;
  POINT cursor{};
  GetCursorPos(&cursor);
  // Asked after the popup is gone, so the answer is the window that lay beneath it.
  HWND under = WindowFromPoint(cursor);
  if (under == nullptr) under = GetDesktopWindow();
  if (under != nullptr) {
    POINT local = cursor;
    ScreenToClient(under, &local);
    const RECT spot{local.x, local.y, local.x + 2, local.y + 2};
    InvalidateRect(under, &spot, TRUE);
  }
  SetFocus(previous_focus != nullptr ? previous_focus : focus);
  background_.reset();

  HRESULT answer = E_FAIL;
  // A cancelled track calls no sink.
  if (!cancelled) answer = ReportChoice(result);
  Release();
  return answer;
}

// The sinks come first and get the raw index. If this menu's own sink returns S_OK the choice
// counts as dealt with, and the caller sees -1 and E_FAIL. A choice in a chained menu reaches its
// sink but not the result.
HRESULT NorvPopupMenu::ReportChoice(long* result) {
  for (NorvPopupMenu* menu = this; menu != nullptr; menu = Next(menu)) {
    if (menu->hot_ == -1 || !menu->sink_) continue;
    auto* sink = static_cast<INorvPopupSink*>(menu->sink_.get());
    const HRESULT taken = sink->OnChoose(menu, menu->hot_);
    if (menu == this && taken == S_OK) hot_ = -1;
  }
  *result = -1;
  if (hot_ == -1) return E_FAIL;
  NorvListItem* chosen = ItemAt(items_, hot_);
  // The pointer can make a separator hot, since OnMouseMove tests nothing but the rects.
  if (chosen == nullptr || !IsSelectable(*chosen)) return E_FAIL;
  // Turns the raw index back into a menu index: for Open, separator, Exit, a hot_ of 2 has one
  // separator before it and answers 1.
  long separators = 0, raw = 0;
  for (const NorvListItem* item = items_.get(); item != nullptr && raw <= hot_; item = item->next.get(), ++raw)
    separators += IsSeparator(*item);
  *result = hot_ - separators;
  // Choosing also updates the marks: radio mode moves the single mark, otherwise the item's own
  // mark flips.
  if (radio_) SelectOnly(hot_);
  else chosen->selected = chosen->selected == 0;
  return S_OK;
}

}  // namespace ctlkit
