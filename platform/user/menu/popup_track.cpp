// TrackPopupMenu: the popup window, its drawing, and the modal loop that the mouse, the keyboard
// or (headless) a test's hook ends.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <optional>

#include "display/display.h"
#include "norv/desktop_test.h"
#include "user/menu/menu.h"
#include "user/mnemonic.h"
#include "win/gdi.h"
#include "win/gdi_text.h"
#include "win/gdi_window.h"

namespace norv::platform::user::menus {
namespace {

// Shows a popup menu and runs its modal message loop until an item is chosen or the menu is
// dismissed. TrackPopupMenu makes one Tracker; its run() copies the items, lays them out, opens a
// window and reads the thread's messages, handing keys to key() and choices to activate(). A
// submenu is a nested run() inside the parent's activate(), and the Outcome it returns tells the
// parent whether to close too. The window reaches its Popup through GWL_USERDATA, and the Popup
// lives on run()'s stack, so the link must be cut before run() returns.
constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 8;
constexpr int kCheckGutter = 22;  // the check mark's column left of the text
constexpr int kRightGutter = 18;  // room for the submenu arrow
constexpr int kBorder = 1;
constexpr const char* kClassName = "NorvPopupMenu";

// Guards hook(), which one thread may replace while another is about to call it.
std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}
norv::desktop::PopupMenuHook& hook() {
  static norv::desktop::PopupMenuHook h;
  return h;
}

// The text as shown: "&" marks the mnemonic ("&&" is a literal "&"); a tab starts the
// right-aligned part.
std::string shown_text(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skips the marker and copies what follows, so "&Open" gives "Open" and "&&" gives one "&". A
    // lone "&" at the very end is kept.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The items are a copy, so changes to the menu while it is open do not show. rects runs parallel
// to items, one for each, and highlighted is an index into both or -1 for none.
struct Popup {
  HMENU menu = nullptr;
  std::vector<MenuItem> items;
  std::vector<RECT> rects;  // client coordinates
  SIZE size{};
  int highlighted = -1;
};

void lay_out(Popup& popup) {
  // The screen's DC serves for measuring, as the popup's window is created only after its size is
  // known.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  int width = 80, y = 0;
  popup.rects.clear();
  for (const auto& item : popup.items) {
    int height = item.separator() ? kSeparatorHeight : kItemHeight;
    if (!item.separator()) {
      SIZE extent{};
      std::string text = shown_text(item.text);
      std::replace(text.begin(), text.end(), '\t', ' ');
      GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &extent);
      // Text 100 wide needs 100 + 22 + 18 + 16 = 156; a menu is at least 80 wide.
      width = std::max(width, int(extent.cx) + kCheckGutter + kRightGutter + 16);
    }
    popup.rects.push_back(RECT{0, y, 0, y + height});
    y += height;
  }
  // The right edges wait until the widest item is known, so that the whole row reacts to the
  // mouse.
  for (auto& rect : popup.rects) rect.right = width;
  // Three items and a separator give 3 * 20 + 8 = 68, and 70 with the borders.
  popup.size = SIZE{width + 2 * kBorder, y + 2 * kBorder};
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
}

void paint(HWND hwnd, const Popup& popup) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client{};
  GetClientRect(hwnd, &client);
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_MENU));
  // Repaints the whole face, which is why the InvalidateRect calls elsewhere need no erase.
  FillRect(dc, &client, face);
  DeleteObject(face);
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  for (std::size_t i = 0; i < popup.items.size(); ++i) {
    const MenuItem& item = popup.items[i];
    RECT rect = popup.rects[i];
    if (item.separator()) {
      HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT));
      HGDIOBJ old_pen = SelectObject(dc, shadow);
      int middle = (rect.top + rect.bottom) / 2;
      MoveToEx(dc, rect.left + 2, middle, nullptr);
      LineTo(dc, rect.right - 2, middle);
      // The pen is taken out of the DC before it is deleted; a selected pen must not be deleted.
      SelectObject(dc, old_pen);
      DeleteObject(shadow);
      continue;
    }
    bool lit = int(i) == popup.highlighted;
    if (lit) {
      HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FillRect(dc, &rect, highlight);
      DeleteObject(highlight);
    }
    // Disabled outranks highlighted in the choice of colour.
    SetTextColor(dc, GetSysColor(!item.enabled() ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    std::string text = item.text, accelerator;
    if (auto tab = text.find('\t'); tab != std::string::npos) {
      accelerator = text.substr(tab + 1);
      text.resize(tab);
    }
    // Both halves of the text share this rectangle, one aligned left and the other right.
    RECT text_rect{rect.left + kCheckGutter, rect.top, rect.right - kRightGutter, rect.bottom};
    DrawTextA(dc, text.c_str(), int(text.size()), &text_rect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (!accelerator.empty())
      DrawTextA(dc, accelerator.c_str(), int(accelerator.size()), &text_rect, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    HPEN ink = CreatePen(PS_SOLID, 1, GetSysColor(!item.enabled() ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    HGDIOBJ old_pen = SelectObject(dc, ink);
    int middle = (rect.top + rect.bottom) / 2;
    if (item.state & MFS_CHECKED) {
      if (item.type & MFT_RADIOCHECK) {
        // A dot of five rows around column 11. LineTo leaves out its end point, hence the + 1: the
        // outer rows cover 10 to 12, the inner ones 9 to 13.
        for (int dy = -2; dy <= 2; ++dy) {
          int half = dy == -2 || dy == 2 ? 1 : 2;
          MoveToEx(dc, 11 - half, middle + dy, nullptr);
          LineTo(dc, 11 + half + 1, middle + dy);
        }
      } else {
        // The same stroke twice, one pixel lower the second time, makes the mark thicker.
        for (int thick = 0; thick < 2; ++thick) {
          MoveToEx(dc, 7, middle + thick - 1, nullptr);
          LineTo(dc, 9, middle + thick + 1);
          LineTo(dc, 14, middle + thick - 4);
        }
      }
    }
    if (item.submenu) {
      // A triangle pointing right, built from four columns 7, 5, 3 and 1 pixels high.
      for (int step = 0; step < 4; ++step) {
        MoveToEx(dc, rect.right - 12 + step, middle - 3 + step, nullptr);
        LineTo(dc, rect.right - 12 + step, middle + 4 - step);
      }
    }
    SelectObject(dc, old_pen);
    DeleteObject(ink);
  }
  SelectObject(dc, old_font);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK popup_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* popup = reinterpret_cast<Popup*>(GetWindowLongPtrA(hwnd, GWL_USERDATA));
  switch (message) {
    case WM_PAINT:
      // The pointer is null before run() sets it and after run() clears it. The area must still be
      // validated then, or WM_PAINT would keep coming.
      if (popup) paint(hwnd, *popup);
      else ValidateRect(hwnd, nullptr);
      return 0;
    // A click must not activate the popup, so the active window stays as it was.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

void register_class() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSA wc{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = popup_proc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);
  });
}

int item_at(const Popup& popup, POINT client) {
  // The right and bottom edges are outside, so neighbours never overlap: with two ordinary items,
  // y 19 hits the first and y 20 the second.
  for (std::size_t i = 0; i < popup.rects.size(); ++i) {
    const RECT& r = popup.rects[i];
    if (client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom) return int(i);
  }
  return -1;
}

// Whether `id` names an enabled command item in the menu or its enabled submenus.
bool has_command(HMENU menu, UINT id, int depth = 0) {
  // Ends the recursion for a menu that contains itself.
  if (depth > 16) return false;
  for (const auto& item : items_of(menu)) {
    // A disabled submenu hides its commands, as a user could not open it. An item that opens a
    // submenu is never matched by its own id.
    if (!item.selectable()) continue;
    if (item.submenu ? has_command(item.submenu, id, depth + 1) : item.id == id) return true;
  }
  return false;
}

// How a menu's loop ended.
struct Outcome {
  // The defaults describe a dismissal that closes all levels; id has a meaning only when chosen is
  // true.
  bool chosen = false;
  UINT id = 0;
  bool close_all = true;  // false: only this submenu closed (Left or Escape), its parent goes on
};

class Tracker {
 public:
  // One Tracker serves the menu and its submenus, so flags, owner and hook_asked_ are shared by
  // the levels.
  Tracker(UINT flags, HWND owner) : flags_(flags), owner_(owner), headless_(std::string(display::current().name()) == "headless") {}
  Outcome run(HMENU menu, POINT at, int depth);

 private:
  bool notify() const { return !(flags_ & TPM_NONOTIFY) && owner_ != nullptr; }
  std::optional<Outcome> key(Popup& popup, HWND window, int vk, int depth);
  std::optional<Outcome> activate(Popup& popup, HWND window, int index, int depth);
  void move(Popup& popup, HWND window, int step);

  UINT flags_;
  HWND owner_;
  bool headless_;
  bool hook_asked_ = false;
};

void Tracker::move(Popup& popup, HWND window, int step) {
  int count = int(popup.items.size());
  // At most one round: if no item is selectable the highlight stays, and an empty menu never
  // reaches the modulo.
  for (int tried = 0, i = popup.highlighted; tried < count; ++tried) {
    // With nothing highlighted, Up starts from count and lands on the last item, Down goes from -1
    // to 0. Of 4 items, a step down from 3 gives 4 and wraps to 0; a step up from 0 gives -1 and
    // wraps to 3.
    i = ((i < 0 && step < 0) ? count : i) + step;
    i = (i % count + count) % count;
    if (popup.items[std::size_t(i)].selectable()) {
      popup.highlighted = i;
      InvalidateRect(window, nullptr, FALSE);
      return;
    }
  }
}

// An empty result means the menu stays open. An index of -1, a separator or a disabled item has no
// effect, so callers pass what they have without testing it.
std::optional<Outcome> Tracker::activate(Popup& popup, HWND window, int index, int depth) {
  if (index < 0 || !popup.items[std::size_t(index)].selectable()) return std::nullopt;
  const MenuItem& item = popup.items[std::size_t(index)];
  if (!item.submenu) return Outcome{true, item.id, true};
  popup.highlighted = index;
  InvalidateRect(window, nullptr, FALSE);
  RECT frame{};
  GetWindowRect(window, &frame);
  // Opens beside the item, overlapping the parent by 2 pixels, and returns only when the submenu
  // is closed.
  Outcome inner = run(item.submenu, POINT{frame.right - 2, frame.top + popup.rects[std::size_t(index)].top}, depth + 1);
  // The submenu took the capture and released it on closing; without this the parent would no
  // longer see clicks outside its window.
  SetCapture(window);
  if (inner.chosen || inner.close_all) return inner;
  return std::nullopt;
}

std::optional<Outcome> Tracker::key(Popup& popup, HWND window, int vk, int depth) {
  switch (vk) {
    // Escape in a submenu goes back one level; at depth 0 it ends the menu.
    case VK_ESCAPE: return Outcome{false, 0, depth == 0};
    case VK_LEFT:
      if (depth > 0) return Outcome{false, 0, false};
      return std::nullopt;
    case VK_UP: move(popup, window, -1); return std::nullopt;
    case VK_DOWN: move(popup, window, 1); return std::nullopt;
    case VK_RIGHT:
      // Right only opens submenus, while Return also chooses commands.
      if (popup.highlighted >= 0 && popup.items[std::size_t(popup.highlighted)].submenu)
        return activate(popup, window, popup.highlighted, depth);
      return std::nullopt;
    case VK_RETURN: return activate(popup, window, popup.highlighted, depth);
    default: return std::nullopt;
  }
}

Outcome Tracker::run(HMENU menu, POINT at, int depth) {
  // Sent before the items are copied, so what the owner changes in its handler shows in this
  // popup.
  if (notify()) SendMessageA(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
  Popup popup;
  popup.menu = menu;
  popup.items = items_of(menu);
  if (popup.items.empty()) return {};
  lay_out(popup);
  // Placed by the alignment flags, then kept on the screen.
  int x = at.x, y = at.y;
  if (flags_ & TPM_RIGHTALIGN) x -= popup.size.cx;
  else if (flags_ & TPM_CENTERALIGN) x -= popup.size.cx / 2;
  if (flags_ & TPM_BOTTOMALIGN) y -= popup.size.cy;
  else if (flags_ & TPM_VCENTERALIGN) y -= popup.size.cy / 2;
  int screen_width = GetSystemMetrics(SM_CXSCREEN), screen_height = GetSystemMetrics(SM_CYSCREEN);
  // The inner max keeps the upper bound from going below 0, which std::clamp does not allow. On a
  // screen 800 wide, a popup 156 wide asked for at 700 moves to 644; one wider than the screen
  // starts at 0.
  x = std::clamp(x, 0, std::max(0, screen_width - int(popup.size.cx)));
  y = std::clamp(y, 0, std::max(0, screen_height - int(popup.size.cy)));

  register_class();
  HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, "", WS_POPUP | WS_BORDER, x, y,
                                popup.size.cx, popup.size.cy, owner_, nullptr, nullptr, nullptr);
  if (!window) return {};
  SetWindowLongPtrA(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&popup));
  // Shown without activation, so key messages may be addressed to another window; the loop below
  // therefore takes keys whatever their hwnd.
  ShowWindow(window, SW_SHOWNA);
  // With the capture, clicks beside the popup arrive here too, with coordinates outside its items.
  SetCapture(window);

  std::optional<Outcome> outcome;
  // 0 equals no mouse message, so the right button chooses only with TPM_RIGHTBUTTON.
  UINT choose_button_up = (flags_ & TPM_RIGHTBUTTON) ? WM_RBUTTONUP : 0;
  while (!outcome) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(int(msg.wParam));  // for the loop outside
        // The default Outcome closes the parents as well, so the whole menu unwinds before the
        // outer loop sees the quit.
        outcome = Outcome{};
      } else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        TranslateMessage(&msg);  // letters come back as WM_CHAR for the mnemonics
        outcome = key(popup, window, int(msg.wParam), depth);
      } else if (msg.message == WM_CHAR) {
        // Among command items with the same mnemonic, the first selectable one wins.
        const char32_t letter = lower_case_char(char32_t(msg.wParam));
        for (std::size_t i = 0; i < popup.items.size() && !outcome; ++i)
          if (popup.items[i].selectable() && mnemonic_of(popup.items[i].text) == letter)
            outcome = activate(popup, window, int(i), depth);
      } else if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.hwnd == window) {
        POINT point{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        int index = item_at(popup, point);
        if (msg.message == WM_MOUSEMOVE) {
          // Over a separator or disabled item the old highlight stays; off the items it is
          // cleared.
          if (index != popup.highlighted && (index < 0 || popup.items[std::size_t(index)].selectable())) {
            popup.highlighted = index;
            InvalidateRect(window, nullptr, FALSE);
          }
        } else if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) {
          if (index < 0) outcome = Outcome{};  // a click elsewhere dismisses every level
        } else if (msg.message == WM_LBUTTONUP || msg.message == choose_button_up) {
          // A release off the items gives -1 and changes nothing, so letting go of the button that
          // opened the menu does not close it.
          outcome = activate(popup, window, index, depth);
        }
      } else if (msg.message != WM_KEYUP && msg.message != WM_SYSKEYUP && msg.message != WM_SYSCHAR) {
        // Paints, timers and other windows' messages go on while the menu is open; key releases
        // and WM_SYSCHAR are dropped.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      // Empties the queue before the code below waits or asks the hook.
      continue;
    }
    if (!headless_) {
      WaitMessage();
      continue;
    }
    // The hook is asked once for the whole menu, at the top level, when no message is left.
    if (depth == 0 && !hook_asked_) {
      hook_asked_ = true;
      norv::desktop::PopupMenuHook act;
      {
        std::lock_guard lock(hook_mutex());
        // Copied under the lock and called without it, so a hook may itself call
        // set_popup_menu_hook without a deadlock.
        act = hook();
      }
      if (act) {
        UINT id = act(menu);
        // The hook's id counts only if a user could reach that item. Otherwise the loop goes round
        // again, handles messages that came up meanwhile, and then dismisses the menu.
        if (id != 0 && has_command(menu, id)) outcome = Outcome{true, id, true};
        continue;
      }
    }
    // Nobody acts for the user: the menu goes away as with Escape.
    std::fprintf(stderr, "norv: popup menu dismissed (nobody chose an item)\n");
    outcome = Outcome{};
  }
  // Released only if still held here, so a capture that another window took meanwhile is left
  // alone.
  if (GetCapture() == window) ReleaseCapture();
  // Cut before the destroy: messages sent during it must not find a Popup that is about to go.
  SetWindowLongPtrA(window, GWL_USERDATA, 0);
  DestroyWindow(window);
  if (notify()) SendMessageA(owner_, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  return *outcome;
}

}  // namespace
}  // namespace norv::platform::user::menus

namespace norv::desktop {

// An empty hook makes headless menus dismiss themselves. A call already under way keeps its own
// copy of the old hook.
void set_popup_menu_hook(PopupMenuHook h) {
  std::lock_guard lock(norv::platform::user::menus::hook_mutex());
  norv::platform::user::menus::hook() = std::move(h);
}

}  // namespace norv::desktop

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  using namespace norv::platform::user::menus;
  if (!IsMenu(menu)) return FALSE;
  bool notify = !(flags & TPM_NONOTIFY) && owner != nullptr;
  if (notify) SendMessageA(owner, WM_ENTERMENULOOP, TRUE, 0);
  Tracker tracker(flags, owner);
  Outcome outcome = tracker.run(menu, POINT{x, y}, 0);
  if (notify) SendMessageA(owner, WM_EXITMENULOOP, TRUE, 0);
  // The caller gets the id itself and no WM_COMMAND is posted; 0 means nothing was chosen.
  if (flags & TPM_RETURNCMD) return outcome.chosen ? BOOL(outcome.id) : 0;
  // Posted, not sent, so the command is handled from the owner's message loop and not inside this
  // call.
  if (outcome.chosen && owner) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(outcome.id, 0), 0);
  return outcome.chosen ? TRUE : FALSE;
}
