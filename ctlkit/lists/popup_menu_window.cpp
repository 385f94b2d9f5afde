// The popup menu's window: painting the chain of menus over the copied screen, the arming that
// keeps the opening click from choosing, hot tracking, the keys and type-ahead, and closing by
// choice or by losing the capture.
#include <algorithm>
#include <atomic>
#include <string_view>

#include "ctlkit/render24.h"
#include "foundation/library_palette.h"
#include "lists/norv_popup_menu.h"
#include "norv/utf8_text.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

constexpr WPARAM kEnter = 13;
constexpr WPARAM kEscape = 27;
constexpr std::size_t kTypedLimit = 99;

// Process-wide: a release chooses only once a press reached a popup or the pointer moved three
// times; a count left when a menu closes unarmed carries into the next one.
std::atomic<bool> g_armed{false};
std::atomic<int> g_moves{1};

void CountMove() {
  // From the starting count of 1, two moves raise it to 3 and the third arms the popup and sets it
  // back to 1.
  if (g_armed.load()) return;
  if (g_moves.load() == 3) {
    g_armed = true;
    g_moves = 1;
  } else {
    ++g_moves;
  }
}

// Whether the text begins with `start`, ignoring case, character by whole character: a typed
// "ü" finds "Übersicht", and no character is compared by one of its bytes.
bool BeginsWith(std::string_view text, std::string_view start) {
  namespace platform = norv::platform;
  // Each side advances by the length of its own character, since upper and lower case may differ
  // in bytes. A text that ends first is no match; an empty start matches any text.
  for (std::size_t t = 0, s = 0; s < start.size();) {
    const platform::TextChar a = platform::char_at(text, t), b = platform::char_at(start, s);
    if (a.bytes == 0 || platform::lower_case_char(a.code) != platform::lower_case_char(b.code)) return false;
    t += a.bytes;
    s += b.bytes;
  }
  return true;
}

// On WM_PALETTECHANGED the palette is selected as a background one, so this window does not take
// the colours back from the window that just changed them. A repaint is needed only if entries
// changed.
LRESULT RealizeFor(HWND hwnd, UINT message) {
  HDC dc = GetDC(hwnd);
  if (dc == nullptr) return 0;
  HPALETTE previous = SelectPalette(dc, GetLibraryPalette(), message == WM_PALETTECHANGED);
  const UINT changed = RealizePalette(dc);
  SelectPalette(dc, previous, TRUE);
  ReleaseDC(hwnd, dc);
  if (changed > 0) InvalidateRect(hwnd, nullptr, TRUE);
  return LRESULT(changed);
}

}  // namespace

LRESULT CALLBACK NorvPopupMenu::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE || message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    // WM_NCCREATE comes before WM_CREATE, so the pointer is in place early. The return values, 1
    // and 0, are what lets creation go on.
    SetWindowLongPtrA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return message == WM_NCCREATE ? 1 : 0;
  }
  auto* popup = reinterpret_cast<INorvPopup*>(GetWindowLongPtrA(hwnd, GWL_USERDATA));
  // No pointer means the window has not reached WM_NCCREATE, or WM_DESTROY or the destructor has
  // cut it off from the object.
  if (popup == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
  return static_cast<NorvPopupMenu*>(popup)->OnMessage(hwnd, message, wparam, lparam);
}

LRESULT NorvPopupMenu::OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_QUERYNEWPALETTE: return RealizeFor(hwnd, message);
    case WM_PALETTECHANGED: {
      auto source = reinterpret_cast<HWND>(wparam);
      // Answering a change this window caused itself would set off another one.
      if (source == hwnd || IsChild(hwnd, source)) return 0;
      return RealizeFor(hwnd, message);
    }
    case WM_DESTROY:
      // Disarmed here so that the next menu again needs a press or enough moves. Setting done_
      // ends the loop in Track, and after Release the code uses nothing but its parameters.
      g_armed = false;
      SetWindowLongPtrA(hwnd, GWL_USERDATA, 0);
      done_ = true;
      hwnd_ = nullptr;
      Release();  // the window's reference
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_PAINT: OnPaint(hwnd); return 0;
    // Nonzero says the background is taken care of; OnPaint covers the area itself, so erasing
    // first would only flicker.
    case WM_ERASEBKGND: return -1;
    case WM_MOUSEMOVE:
      CountMove();
      OnMouseMove(hwnd, lparam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: g_armed = true; return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // Unarmed, this is the release of the click that opened the menu, and it is ignored.
      if (g_armed.load()) CloseByChoice(hwnd);
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to someone else closes the menu without a choice. The flag tells that
      // apart from the menu's own ReleaseCapture, which sends this message too.
      if (!closing_by_choice_) {
        hot_ = -1;
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_KEYDOWN:
      if (wparam == kEnter || wparam == kEscape || wparam == VK_DOWN || wparam == VK_UP) {
        OnKeyDown(hwnd, wparam);
        return 0;
      }
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_CHAR: OnChar(hwnd, wparam); return 0;
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

// The flag must be set before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler
// would otherwise clear hot_ and lose the choice. Track reads hot_ after the window has closed.
void NorvPopupMenu::CloseByChoice(HWND hwnd) {
  closing_by_choice_ = true;
  if (GetCapture() == hwnd) ReleaseCapture();
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
}

// Finds the row under the pointer across the chain and keeps at most one row hot. Since the menus
// are stacked, the heights of those above are taken off the point: below a first menu 60 high, y
// 70 is y 10 in the second. Moving the pointer also clears what was typed.
void NorvPopupMenu::OnMouseMove(HWND hwnd, LPARAM lparam) {
  POINT point;
  SplitPointParam(&point, lparam);
  NorvPopupMenu* previous = nullptr;
  NorvPopupMenu* found = nullptr;
  long found_index = -1;
  LONG top = 0;
  for (NorvPopupMenu* menu = this; menu != nullptr; menu = Next(menu)) {
    menu->typed_.clear();
    if (previous == nullptr && menu->hot_ != -1) previous = menu;
    if (found == nullptr) {
      const POINT local{point.x, point.y - top};
      long raw = 0;
      for (const NorvListItem* item = menu->items_.get(); item != nullptr; item = item->next.get(), ++raw)
        if (PtInRect(&item->row, local)) {
          found = menu;
          found_index = raw;
          break;
        }
    }
    top += menu->measured_.cy;
  }
  // Still on the same row, or still on none: nothing to repaint.
  if (previous == found && (found == nullptr || found->hot_ == found_index)) return;
  auto invalidate_row = [hwnd, this](NorvPopupMenu* menu, long raw) {
    // Row rects are relative to their own menu, so the heights of the menus before it are added to
    // get window coordinates.
    LONG offset = 0;
    for (NorvPopupMenu* m = this; m != nullptr && m != menu; m = Next(m)) offset += m->measured_.cy;
    if (const NorvListItem* item = ItemAt(menu->items_, raw)) {
      RECT r = item->row;
      OffsetRect(&r, 0, offset);
      InvalidateRect(hwnd, &r, FALSE);
    }
  };
  if (previous != nullptr) {
    // The old row is invalidated while hot_ still names it. UpdateWindow below paints both rows at
    // once, after both menus have their new state.
    invalidate_row(previous, previous->hot_);
    previous->hot_ = -1;
  }
  if (found != nullptr) {
    invalidate_row(found, found_index);
    found->hot_ = found_index;
  }
  UpdateWindow(hwnd);
}

// Moves past rows that cannot be selected and does not wrap: if row 1 of three is not selectable,
// down from 0 gives 2, and down from 2 stays at 2. From -1 the search downwards begins at row 0.
long NorvPopupMenu::StepSelectable(long from, int direction) const {
  const long count = Count(items_);
  for (long raw = from + direction; raw >= 0 && raw < count; raw += direction)
    if (IsSelectable(*ItemAt(items_, raw))) return raw;
  return from;
}

void NorvPopupMenu::OnKeyDown(HWND hwnd, WPARAM key) {
  switch (key) {
    case kEnter: CloseByChoice(hwnd); return;
    case kEscape: {
      // With hot_ cleared ReportChoice finds no choice here; the flag set next keeps the
      // WM_CAPTURECHANGED handler from posting a second close.
      hot_ = -1;
      closing_by_choice_ = true;
      if (GetCapture() == hwnd) ReleaseCapture();
      MSG pending;
      // Characters still waiting would reach OnChar before the close and could make a row hot
      // again.
      while (PeekMessageA(&pending, hwnd, WM_CHAR, WM_CHAR, PM_REMOVE)) {
      }
      PostMessageA(hwnd, WM_CLOSE, 0, 0);
      return;
    }
    case VK_DOWN: typed_.clear(); hot_ = StepSelectable(hot_, 1); break;
    case VK_UP:
      typed_.clear();
      if (hot_ != -1) hot_ = StepSelectable(hot_, -1);
      break;
    default: return;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

void NorvPopupMenu::OnChar(HWND hwnd, WPARAM character) {
  // The limit counts bytes; a character that would not fit whole is left out.
  const std::string typed = norv::platform::utf8_of(character <= 0x10FFFF ? char32_t(character) : 0xFFFD);
  // The typed characters add up to one search text until a key, a pointer move or a failed search
  // clears it.
  if (typed_.size() + typed.size() <= kTypedLimit) typed_ += typed;
  const long count = Count(items_);
  if (count > 0) {
    // The search begins after the hot row and wraps round: with five rows and row 3 hot it tries
    // 4, 0, 1, 2.
    const long start = hot_ == -1 ? 0 : hot_;
    long found = -1;
    for (long raw = (start + 1) % count; raw != start; raw = (raw + 1) % count) {
      const NorvListItem* item = ItemAt(items_, raw);
      // The order matters: the text is dereferenced only for rows IsSelectable has accepted, as a
      // separator may have none.
      if (IsSelectable(*item) && BeginsWith(*item->text, typed_)) {
        found = raw;
        break;
      }
    }
    if (found != -1) hot_ = found;
    else typed_.clear();
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

// ---- Painting ------------------------------------------------------------------------------------

void NorvPopupMenu::OnPaint(HWND hwnd) {
  // Windows sends no WM_SETCURSOR while the mouse is captured, so the cursor is set here.
  HCURSOR cursor = cursors_ != nullptr ? cursors_->GetCursor(0) : nullptr;
  SetCursor(cursor != nullptr ? cursor : LoadCursorA(nullptr, IDC_ARROW));
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // Without the copied screen there is nothing to draw on, so the menu closes with no choice.
  // BeginPaint and EndPaint still run, or WM_PAINT would keep coming.
  if (background_ == nullptr) {
    hot_ = -1;
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
  } else if (dc != nullptr) {
    // Drawing on a clone keeps the copied screen clean, so the previous highlight is gone at the
    // next paint.
    std::unique_ptr<Dib> face = background_->Clone();
    LONG top = 0;
    for (NorvPopupMenu* menu = this; menu != nullptr; menu = Next(menu)) {
      menu->Draw(*face, POINT{0, top});
      top += menu->measured_.cy;
    }
    const RECT& area = ps.rcPaint;
    face->PutToDC(dc, area.left, area.top, area.left, area.top, area.right - area.left, area.bottom - area.top);
  }
  EndPaint(hwnd, &ps);
}

void NorvPopupMenu::Draw(Dib& target, POINT offset) {
  const PopupLook& style = look();
  const long check = check_present_ ? check_.width : 0;
  long raw = 0;
  for (NorvListItem* item = items_.get(); item != nullptr; item = item->next.get(), ++raw) {
    if (IsSeparator(*item)) {
      DrawSeparator(target, offset, *item);
      continue;
    }
    const bool hot = raw == hot_;
    // A disabled item stays grey even when hot.
    const COLORREF colour = item->disabled != 0 ? greyed_colour_ : hot ? style.highlight_colour : style.text_colour;
    const bool pop_out = hot && style.pop_out;
    if (check_allowed_ && item->selected != 0 && item->checkable != 0 && check_.mask)
      target.ColourThroughMask(offset.x + item->row.left + 10, offset.y + item->row.top + 2, check_.mask.get(), colour);
    INorvTextRenderer* renderer = item->renderer.get();
    const LONG x = offset.x + item->row.left + 10 + LONG(check), y = offset.y + item->row.top + 2;
    // The hot text is lifted: a shadow pass one pixel right and down, then the text one pixel left
    // and up, 2 pixels apart. The shadow changes the renderer's colour and alpha, so both are set
    // again before the text.
    if (pop_out) {
      renderer->SetColor(0);
      renderer->SetAlpha(unsigned(style.shadow_alpha));
      renderer->DrawToDib(target.GetInfo(), target.GetBits(), x + 1, y + 1);
    }
    renderer->SetColor(colour);
    renderer->SetAlpha(255);
    renderer->DrawToDib(target.GetInfo(), target.GetBits(), pop_out ? x - 1 : x, pop_out ? y - 1 : y);
  }
}

// The strip is 9 high and starts 2 below the row's top, which centres it in the 13 pixel row
// Measure gave it.
void NorvPopupMenu::DrawSeparator(Dib& target, POINT offset, const NorvListItem& item) {
  const PopupLook& style = look();
  const LONG top = offset.y + item.row.top + 2;
  const LONG width = item.row.right - item.row.left;
  if (render_style_ == 1) {
    RenderMenuItem(&target.GetInfo()->bmiHeader, target.GetBits(), 0, top, measured_.cx, 9, RGB(25, 25, 25), 120);
    return;
  }
  if (render_engine_ == nullptr) return;
  // The panel is drawn wider than the clip so that its ends are cut off. With a row from 4 to 104
  // and a rounding of 5, the panel runs from -6 to 114 and the clip from -1 to 103.
  const RECT clip{offset.x + item.row.left - style.edge_rounding, top,
                  offset.x + item.row.left - style.edge_rounding + width + 4, top + 9};
  render_engine_->DrawPanelFace(&target.GetInfo()->bmiHeader, target.GetBits(),
                                offset.x + item.row.left - 2 * style.edge_rounding, top, width + 20, 9, 500, 500, 3,
                                style.slab_colour, style.slab_colour, 0, 0, &clip, FALSE, 0);
}

}  // namespace ctlkit
