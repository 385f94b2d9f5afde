// Tracking the popup list box: its size and rows, its place with the shadow, the screen under it
// with the slab drawn on, its window with the slider of a long list, the loop that keeps the
// capture, and the item under the release reported by value or index.
#include <algorithm>

#include "control/modal_loop.h"
#include "ctlkit/render24.h"
#include "lists/norv_popup_list_box.h"
#include "lists/norv_popup_menu.h"
#include "slider/norv_slider.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

constexpr COLORREF kHotText = RGB(0, 255, 0);

// A null renderer gives 0 by 0, so such a row still adds 3 pixels of height in Measure but gets an
// empty rect in OnPaint, which no point can hit.
SIZE TextSize(INorvTextRenderer* renderer) {
  SIZE size{0, 0};
  if (renderer != nullptr) renderer->GetSize(&size);
  return size;
}

}  // namespace

// The height counts rows from top_ on, up to maximum_rows_, while they stay under nine tenths of
// the screen; the width looks at the whole list, so it does not depend on which rows are showing.
// Three rows of 16 pixel text give 8 + 3 * 19 = 65, and a body 68 high.
void NorvPopupListBox::Measure(SIZE screen) {
  LONG width = 150, height = 8;
  visible_rows_ = 0;
  const LONG bar = scroll_in_use_ ? scroll_size_.cx : 0;
  items_.ForEach([&](PopupListItem& item, long i) {
    const SIZE text = TextSize(item.renderer.get());
    if (i >= top_ && i < top_ + maximum_rows_ && height + text.cy + 6 < (9 * screen.cy) / 10) {
      ++visible_rows_;
      height += text.cy + 3;
    }
    // A text too wide for the screen does not widen the body; OnPaint shortens it instead. With a
    // bar of 10, a text 200 wide asks for 240.
    if (width < text.cx + bar + 30 && text.cx + bar + 30 < screen.cx) width = text.cx + bar + 30;
    return true;
  });
  body_ = SIZE{width, height + 3};
}

// Runs the popup to its end before returning. An empty list answers -1 with S_FALSE, a second call
// while the window is open fails, and closing without a row gives -1 with E_FAIL.
HRESULT NorvPopupListBox::Track(long x, long y, long* result) {
  if (result == nullptr) return E_POINTER;
  if (hwnd_ != nullptr) return E_FAIL;
  const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const long count = items_.count();
  if (count == 0) {
    *result = -1;
    return S_FALSE;
  }
  // Measure counts rows from top_, so it must lie inside the list before the first pass.
  top_ = std::clamp<long>(top_, 0, count - 1);
  scroll_in_use_ = false;
  Measure(screen);
  // The maximum is the number of rows that do not fit: 20 items with 8 visible give a slider
  // running from 0 to 12.
  if (count - visible_rows_ > 0 && scroll_bar_) {
    scroll_in_use_ = true;
    scroll_bar_->SetAttribute(kAttrHorizontal, 0);
    scroll_bar_->SetAttribute(kAttrMinimum, 0);
    scroll_bar_->SetAttribute(kAttrMaximum, count - visible_rows_);
    const SIZE requested{10, body_.cy - 10};
    scroll_bar_->SetSize(kSizeHandle, &requested);
    scroll_bar_->SetAttribute(kAttrPaintByParent, 1);
    scroll_bar_->GetSize(kSizeHandle, &scroll_size_);
    // The first pass assumed no bar. Now that the slider has told its size the width is taken
    // again; the row count and height do not depend on the bar and come out the same.
    Measure(screen);
    scroll_bar_->SetAttribute(kAttrMaximum, count - visible_rows_);
  }

  const SIZE shadow{look().shadow_x, look().shadow_y};
  // The limits of plus and minus 2^30 keep the sums in PlacePopup from overflowing a LONG.
  const auto coordinate = [](long value) { return LONG(std::clamp<long>(value, -0x40000000L, 0x40000000L)); };
  // The point is the popup's top centre.
  const POINT at = PlacePopup(screen, POINT{coordinate(x), coordinate(y)}, body_, 0, shadow);
  const SIZE window_size{body_.cx + shadow.cx + 4, body_.cy + shadow.cy + 4};
  HWND focus = GetFocus();

  // The screen has to be copied before the window is shown, or the copy would hold the popup
  // itself.
  background_.reset();
  if (HDC screen_dc = GetDC(nullptr)) {
    background_ = std::make_unique<Dib>();
    background_->GetFromDC(screen_dc, at.x, at.y, window_size.cx, window_size.cy);
    ReleaseDC(nullptr, screen_dc);
    BITMAPINFOHEADER* header = &background_->GetInfo()->bmiHeader;
    // The slab starts at the shadow offset less 4 and is 8 larger than the body, so it ends at
    // body + shadow + 4, exactly the window's edge.
    RenderPopupSlab(header, background_->GetBits(), shadow.cx - 4, shadow.cy - 4, body_.cx + 8, body_.cy + 8, 0, 8,
                    look().shadow_alpha, 1);
    if (render_engine_ != nullptr)
      render_engine_->DrawRoundBevel(header, background_->GetBits(), 0, 0, body_.cx, body_.cy, look().slab_colour,
                                     look().edge_rounding, 1, nullptr);
  }

  AddRef();  // the window's, given back at WM_DESTROY
  HWND hwnd = CreateWindowExA(0, kPopupListBoxClass, kPopupListBoxClass, WS_POPUP, at.x, at.y, window_size.cx,
                              window_size.cy, focus, nullptr, ComUtilsGetModuleInstance(), nullptr);
  if (hwnd == nullptr) {
    // The user data is not set yet, so no WM_DESTROY handler of this object can give the reference
    // back.
    Release();
    background_.reset();
    *result = -1;
    return E_FAIL;
  }
  hwnd_ = hwnd;
  // Stored as INorvPopup because WindowProc casts back from that type; a pointer to the class
  // itself could have another address. Messages sent during creation find no pointer and get the
  // default handling.
  SetWindowLongPtrA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<INorvPopup*>(this)));
  GetWindowRect(hwnd, &window_rect_);
  if (scroll_in_use_) {
    scroll_bar_->SetState(0, kStateHidden);
    scroll_bar_->SetInt(top_);
    scroll_bar_->CreateWindow(hwnd, body_.cx - 26, 5);
    scroll_bar_->SetNotify(sink_);
  }
  chosen_ = -1;
  hot_ = -1;
  done_ = false;
  ShowWindow(hwnd, SW_SHOW);
  HWND previous_focus = SetFocus(hwnd);
  SetCapture(hwnd);
  // WM_DESTROY drops the window's reference inside the loop, while the lines below still read
  // members.
  AddRef();  // held until the track ends

  // The slider takes the capture while it is dragged and gives it back to nobody.
  RunModalLoop(done_, [hwnd] {
    if (GetCapture() == nullptr) SetCapture(hwnd);
  });
  if (GetCapture() == hwnd) ReleaseCapture();
  SetFocus(previous_focus != nullptr ? previous_focus : focus);
  if (scroll_in_use_) {
    scroll_bar_->SetNotify(nullptr);
    scroll_bar_->DestroyWindow();
  }
  // Normally WM_CLOSE has already destroyed the window and cleared hwnd_. If the loop ended
  // another way, this brings on WM_DESTROY and with it the window's Release.
  if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  hwnd_ = nullptr;
  background_.reset();

  long answer = chosen_;
  if (report_values_ && chosen_ >= 0) {
    PopupListItem* item = items_.At(chosen_);
    // A negative value means the item has none of its own: row 4 with value -1 answers 4, and the
    // 4 stays stored in the item.
    if (item != nullptr && item->value < 0) item->value = chosen_;
    answer = item != nullptr ? item->value : -1;
  }
  *result = answer;
  // Taken before Release, which may destroy this object.
  const HRESULT hr = chosen_ >= 0 ? S_OK : E_FAIL;
  Release();
  return hr;
}

// ---- The window ----------------------------------------------------------------------------------

LRESULT CALLBACK NorvPopupListBox::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* popup = reinterpret_cast<INorvPopup*>(GetWindowLongPtrA(hwnd, GWL_USERDATA));
  if (popup == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
  return static_cast<NorvPopupListBox*>(popup)->OnMessage(hwnd, message, wparam, lparam);
}

// Tests the rects OnPaint stored, so a row must have been painted to be hit. They are as wide as
// the text; a point to the right of it gives -1.
long NorvPopupListBox::HitRow(POINT point) {
  long found = -1;
  items_.ForEach([&](PopupListItem& item, long i) {
    if (i > top_ + maximum_rows_) return false;
    if (i >= top_ && PtInRect(&item.row, point)) {
      found = i;
      return false;
    }
    return true;
  });
  return found;
}

LRESULT NorvPopupListBox::OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // This is a point for the mouse messages alone; the other cases do not use it.
  POINT point;
  SplitPointParam(&point, lparam);
  switch (message) {
    case WM_PAINT: OnPaint(hwnd); return 0;
    case WM_ERASEBKGND: return -1;
    case WM_MOUSEMOVE: {
      const long row = HitRow(point);
      if (row != hot_) {
        hot_ = row;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      // The popup holds the capture, so a press over the slider arrives here and is passed on in
      // the slider's own coordinates. Where no child lies, the call returns hwnd itself.
      HWND child = ChildWindowFromPoint(hwnd, point);
      if (child != nullptr && child != hwnd) {
        POINT local = point;
        MapWindowPoints(hwnd, child, &local, 1);
        SendMessageA(child, message, wparam, MAKELPARAM(local.x, local.y));
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      POINT cursor{};
      GetCursorPos(&cursor);
      // The capture also delivers releases outside the window, hence the test in screen
      // coordinates first. A release off the rows closes the popup too, with -1.
      chosen_ = PtInRect(&window_rect_, cursor) ? HitRow(point) : -1;
      PostMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    }
    case WM_DESTROY:
      SetWindowLongPtrA(hwnd, GWL_USERDATA, 0);
      done_ = true;
      hwnd_ = nullptr;
      Release();  // the window's reference
      return DefWindowProcA(hwnd, message, wparam, lparam);
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

// Lays the rows out as well as drawing them: the rects for HitRow and the shortened texts are made
// here, on a fresh copy of the background.
void NorvPopupListBox::OnPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc != nullptr) {
    std::unique_ptr<Dib> face = background_ ? background_->Clone() : std::make_unique<Dib>(
        window_rect_.right - window_rect_.left, window_rect_.bottom - window_rect_.top);
    if (!background_) face->Clear(0);
    const LONG bar = scroll_in_use_ ? scroll_size_.cx : 0;
    LONG y = 8, last_height = 0;
    items_.ForEach([&](PopupListItem& item, long i) {
      // Stops when a row as high as the last one would not fit. With a body of 68 and 16 pixel
      // text, y runs 8, 27, 46 and stops at 65, the three rows Measure counted.
      if (y > body_.cy - last_height) return false;
      if (i < top_) return true;
      INorvTextRenderer* renderer = item.renderer.get();
      SIZE text = TextSize(renderer);
      // Each turn drops one char and turns the last three into dots: "Menu text" becomes "Menu
      // ...", then "Menu...". At least four chars are needed so that three remain to overwrite.
      // The shortened text stays in the item.
      while (renderer != nullptr && text.cx > body_.cx - bar - 30 && item.display.size() >= 4) {
        item.display.pop_back();
        item.display.replace(item.display.size() - 3, 3, "...");
        renderer->SetText(item.display.c_str());
        text = TextSize(renderer);
      }
      item.row = RECT{10, y, text.cx + 10, y + text.cy};
      if (renderer != nullptr) {
        renderer->SetColor(i == hot_ ? kHotText : look().text_colour);
        renderer->SetAlpha(255);
        renderer->DrawToDib(face->GetInfo(), face->GetBits(), 10, y);
      }
      y += text.cy + 3;
      last_height = text.cy;
      return true;
    });
    if (scroll_in_use_) {
      // With a bar of 10 this is body_.cx - 26, where Track created the slider's window.
      const POINT at{body_.cx - bar - 16, 5};
      scroll_bar_->Paint(face->GetInfo(), face->GetBits(), nullptr, &at);
    }
    const RECT& area = ps.rcPaint;
    face->PutToDC(dc, area.left, area.top, area.left, area.top, area.right - area.left, area.bottom - area.top);
  }
  EndPaint(hwnd, &ps);
}

}  // namespace ctlkit
