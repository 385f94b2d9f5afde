// The "ListBox" class (and "ComboLBox", the list a combo box drops down): texts with item data,
// sorted or not, one or several selected, chosen with the mouse or the keyboard.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "user/controls/control_common.h"
#include "user/controls/controls.h"
#include "user/window_tree.h"

namespace norv::platform::user {

namespace {

// Keeps a list of texts and turns mouse, keys and LB_ messages into changes of the window's
// ListState. The helpers share the current index and the top row: select sets the first and
// scrolls through ensure_visible, while index_at and paint count rows from top. Changes made by
// the user go out through notify, to the parent or the combo box; those made by LB_ messages are
// not announced. A combo box's list should get kListAttachCombo before its items, because sorting
// depends on it.
struct Item {
  std::string text;
  LPARAM data = 0;
  bool selected = false;  // several-selection lists
};

struct ListState : ControlBase {
  std::vector<Item> items;
  int current = -1;  // the selected item of a single-selection list, the caret of a multiple one
  int top = 0;
  bool focused = false;
  bool tracking = false;
  HWND combo = nullptr;  // the combo box this list belongs to
  bool combo_sorted = false;
};

DWORD style_of(HWND hwnd) { return DWORD(GetWindowLongA(hwnd, GWL_STYLE)); }
bool multiple(HWND hwnd) { return (style_of(hwnd) & LBS_MULTIPLESEL) != 0; }
// Once attached, the combo box's flag decides, and the list's own LBS_SORT is not looked at.
bool sorted(HWND hwnd, const ListState& s) { return s.combo ? s.combo_sorted : (style_of(hwnd) & LBS_SORT) != 0; }

// At least 1, because visible_rows and index_at divide by it.
int item_height(const ListState& s) { return std::max<LONG>(1, text_size(s.font, "Xy").cy); }

// Counts whole rows: a client area 70 high with rows of 16 gives 4, though paint also draws the
// visible part of a fifth.
int visible_rows(HWND hwnd, const ListState& s) {
  RECT r;
  GetClientRect(hwnd, &r);
  return std::max(1, int(r.bottom - r.top) / item_height(s));
}

// Selection changes the user made go to the parent (only with LBS_NOTIFY) or to the combo box.
void notify(HWND hwnd, ListState& s, int code) {
  if (s.combo) {
    // LBN_SELCHANGE is the one code passed on to a combo box; focus changes are dropped here.
    if (code == LBN_SELCHANGE) SendMessageA(s.combo, kComboListTracked, WPARAM(s.current), 0);
    return;
  }
  if (style_of(hwnd) & LBS_NOTIFY) notify_parent(hwnd, code);
}

void ensure_visible(HWND hwnd, ListState& s, int index) {
  if (index < 0) return;
  int rows = visible_rows(hwnd, s);
  if (index < s.top) s.top = index;
  // Brings the row in at the bottom: with 4 rows in view and top 0, index 6 sets top to 3.
  if (index >= s.top + rows) s.top = index - rows + 1;
}

int insert(HWND hwnd, ListState& s, int at, const char* text) {
  Item item{text ? text : "", 0, false};
  if (at < 0 || at > int(s.items.size())) at = int(s.items.size());
  if (sorted(hwnd, s)) {
    // The position asked for is ignored here. upper_bound puts the new text after its equals, and
    // it needs the items to be in this same caseless order already.
    auto it = std::upper_bound(s.items.begin(), s.items.end(), item, [](const Item& a, const Item& b) {
      return ::strcasecmp(a.text.c_str(), b.text.c_str()) < 0;
    });
    at = int(it - s.items.begin());
  }
  s.items.insert(s.items.begin() + at, std::move(item));
  // Keeps the same item current: 2 becomes 3 after an insertion at 1. With nothing selected, -1 is
  // below any position and stays.
  if (s.current >= at) ++s.current;
  InvalidateRect(hwnd, nullptr, TRUE);
  return at;
}

// The first item from `start + 1` on (wrapping) whose text begins with (or is) `text`, ignoring case.
int find(const ListState& s, int start, const char* text, bool exact) {
  if (!text || s.items.empty()) return int(LB_ERR);
  std::size_t length = std::strlen(text);
  int count = int(s.items.size());
  // With 5 items and start 3 the order is 4, 0, 1, 2, 3, so the start item is tried last; a start
  // out of range begins at item 0.
  int first = (start < 0 || start >= count) ? 0 : start + 1;
  for (int k = 0; k < count; ++k) {
    int i = (first + k) % count;
    const std::string& t = s.items[std::size_t(i)].text;
    if (exact ? ::strcasecmp(t.c_str(), text) == 0 : ::strncasecmp(t.c_str(), text, length) == 0) return i;
  }
  return int(LB_ERR);
}

// An index of -1 clears the selection without scrolling. Nothing is sent from here, so callers
// that report a user's choice call notify themselves.
void select(HWND hwnd, ListState& s, int index) {
  s.current = index;
  ensure_visible(hwnd, s, index);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Gives -1 outside the client area, which a captured mouse can reach, and below the last item.
// With top 3 and rows of 16, y 40 is item 3 + 2 = 5.
int index_at(HWND hwnd, ListState& s, LPARAM lparam) {
  int y = GET_Y_LPARAM(lparam);
  RECT r;
  GetClientRect(hwnd, &r);
  if (y < 0 || y >= r.bottom || GET_X_LPARAM(lparam) < 0 || GET_X_LPARAM(lparam) >= r.right) return -1;
  int index = s.top + y / item_height(s);
  return index < int(s.items.size()) ? index : -1;
}

void choose_with_mouse(HWND hwnd, ListState& s, int index) {
  if (index < 0) return;
  // In a multiple list a click flips the item; in a single one a click on the current item changes
  // nothing and is not reported.
  if (multiple(hwnd)) {
    s.items[std::size_t(index)].selected = !s.items[std::size_t(index)].selected;
    s.current = index;
    InvalidateRect(hwnd, nullptr, TRUE);
    notify(hwnd, s, LBN_SELCHANGE);
  } else if (index != s.current) {
    select(hwnd, s, index);
    notify(hwnd, s, LBN_SELCHANGE);
  }
}

void on_key(HWND hwnd, ListState& s, WPARAM key) {
  int count = int(s.items.size());
  if (count == 0) return;
  int rows = visible_rows(hwnd, s);
  int to = s.current;
  switch (key) {
    case VK_UP: to = std::max(0, s.current - 1); break;
    case VK_DOWN: to = std::min(count - 1, s.current + 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    // A page moves by one row less than fits: from item 3 with 5 rows in view, Page Down goes to
    // 7, if there are that many items.
    case VK_PRIOR: to = std::max(0, s.current - rows + 1); break;
    case VK_NEXT: to = std::min(count - 1, std::max(0, s.current) + rows - 1); break;
    case VK_SPACE:
      if (multiple(hwnd) && s.current >= 0) choose_with_mouse(hwnd, s, s.current);
      return;
    default: return;
  }
  if (to == s.current) return;
  select(hwnd, s, to);
  // In a multiple list these keys move the caret and leave the selected flags alone, so there is
  // no change to report.
  if (!multiple(hwnd)) notify(hwnd, s, LBN_SELCHANGE);
}

void paint(HWND hwnd, ListState& s) {
  ControlPaint paint(hwnd);
  if (!paint.dc) return;
  HDC dc = paint.dc;
  RECT r = paint.client;
  HGDIOBJ old_font = SelectObject(dc, font_or_default(s.font));
  // Colours are asked for in the name of the combo box when there is one. ink is read afterwards,
  // because the answer may set the DC's text colour.
  HBRUSH background = parent_colours(s.combo ? s.combo : hwnd, dc, WM_CTLCOLORLISTBOX);
  FillRect(dc, &r, background);
  COLORREF ink = IsWindowEnabled(hwnd) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  int height = item_height(s);
  for (int i = s.top, y = 0; i < int(s.items.size()) && y < r.bottom; ++i, y += height) {
    RECT row{r.left, y, r.right, y + height};
    bool selected = multiple(hwnd) ? s.items[std::size_t(i)].selected : i == s.current;
    if (selected) fill_system(dc, row, COLOR_HIGHLIGHT);
    RECT label{row.left + 2, row.top, row.right, row.bottom};
    draw_label(dc, s.items[std::size_t(i)].text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
               selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
    if (s.focused && i == s.current && !s.combo) focus_frame(dc, row);
  }
  SelectObject(dc, old_font);
}

LRESULT copy_text(const ListState& s, WPARAM index, LPARAM out) {
  if (index >= s.items.size() || !out) return LB_ERR;
  const std::string& t = s.items[index].text;
  // The message carries no buffer size, so the caller's buffer must have room for the length from
  // LB_GETTEXTLEN plus the terminator. The result leaves the terminator out.
  std::memcpy(reinterpret_cast<char*>(out), t.c_str(), t.size() + 1);
  return LRESULT(t.size());
}

}  // namespace

LRESULT CALLBACK list_box_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto state = control_state<ListState>(hwnd);
  if (!state) return 0;
  ListState& s = *state;
  LRESULT result = 0;
  if (handle_font_message(s, hwnd, message, wparam, lparam, &result)) return result;
  int count = int(s.items.size());
  switch (message) {
    case kListAttachCombo:
      s.combo = reinterpret_cast<HWND>(wparam);
      // Counts for later insertions; items already in the list are not sorted again.
      s.combo_sorted = lparam != 0;
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT:
      paint(hwnd, s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEACTIVATE:
      // The dropped-down list of a combo box never takes the activation from the dialog.
      return s.combo ? MA_NOACTIVATE : DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_LBUTTONDOWN:
      if (s.combo && index_at(hwnd, s, lparam) < 0) {
        SendMessageA(s.combo, kComboListChosen, WPARAM(-1), 0);  // a click outside the list
        return 0;
      }
      if (!s.combo) SetFocus(hwnd);
      SetCapture(hwnd);
      s.tracking = true;
      choose_with_mouse(hwnd, s, index_at(hwnd, s, lparam));
      return 0;
    case WM_MOUSEMOVE:
      // A combo box's list follows the mouse with no button held, but reports the move only after
      // a press in the list.
      if ((s.tracking || s.combo) && !multiple(hwnd)) {
        int index = index_at(hwnd, s, lparam);
        if (index >= 0 && index != s.current) {
          select(hwnd, s, index);
          if (s.tracking) notify(hwnd, s, LBN_SELCHANGE);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      // A release without a press in this list chooses nothing.
      if (!s.tracking) return 0;
      s.tracking = false;
      if (s.combo) {
        int index = index_at(hwnd, s, lparam);
        // When the button is released off the rows, the current item counts as chosen.
        SendMessageA(s.combo, kComboListChosen, WPARAM(index >= 0 ? index : s.current), 0);
        return 0;
      }
      ReleaseCapture();
      return 0;
    case WM_LBUTTONDBLCLK:
      if (s.combo) return 0;
      // The second press comes as this message and not as WM_LBUTTONDOWN, so in a multiple list a
      // double click flips the item twice and leaves it as it was.
      choose_with_mouse(hwnd, s, index_at(hwnd, s, lparam));
      if (index_at(hwnd, s, lparam) >= 0) notify(hwnd, s, LBN_DBLCLK);
      return 0;
    case WM_CAPTURECHANGED:
      s.tracking = false;
      return 0;
    case WM_KEYDOWN:
      on_key(hwnd, s, wparam);
      return 0;
    case WM_SETFOCUS:
      s.focused = true;
      if (s.current < 0 && !s.items.empty() && multiple(hwnd)) s.current = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      notify(hwnd, s, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      notify(hwnd, s, LBN_KILLFOCUS);
      return 0;

    case LB_ADDSTRING:
      return insert(hwnd, s, -1, reinterpret_cast<const char*>(lparam));
    case LB_INSERTSTRING:
      // Both -1 and an index equal to count append.
      if (int(wparam) != -1 && (int(wparam) < -1 || int(wparam) > count)) return LB_ERR;
      return insert(hwnd, s, int(wparam), reinterpret_cast<const char*>(lparam));
    case LB_DELETESTRING: {
      // wparam is unsigned, so a negative index turns into a huge one and fails the same test.
      if (wparam >= std::size_t(count)) return LB_ERR;
      int index = int(wparam);
      s.items.erase(s.items.begin() + index);
      if (s.current == index) s.current = -1;
      else if (s.current > index) --s.current;
      // Keeps top on an item: with 10 items and top 9, deleting one leaves 9 items and top 8. An
      // emptied list gives 0.
      s.top = std::max(0, std::min(s.top, int(s.items.size()) - 1));
      InvalidateRect(hwnd, nullptr, TRUE);
      return LRESULT(s.items.size());
    }
    case LB_RESETCONTENT:
      s.items.clear();
      s.current = -1;
      s.top = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETCOUNT:
      return count;
    case LB_GETTEXT:
      return copy_text(s, wparam, lparam);
    case LB_GETTEXTLEN:
      return wparam < std::size_t(count) ? LRESULT(s.items[wparam].text.size()) : LB_ERR;
    case LB_GETITEMDATA:
      return wparam < std::size_t(count) ? s.items[wparam].data : LB_ERR;
    case LB_SETITEMDATA:
      if (wparam >= std::size_t(count)) return LB_ERR;
      s.items[wparam].data = lparam;
      return LB_OKAY;
    case LB_SETCURSEL:
      if (multiple(hwnd)) return LB_ERR;
      if (int(wparam) < 0 || int(wparam) >= count) {
        // An index of -1 is the way to clear the selection; the answer is LB_ERR even though the
        // selection was cleared.
        select(hwnd, s, -1);
        return LB_ERR;
      }
      select(hwnd, s, int(wparam));
      return LRESULT(wparam);
    case LB_GETCURSEL:
      return s.current;
    case LB_SETSEL: {
      if (!multiple(hwnd)) return LB_ERR;
      int index = int(lparam);
      if (index == -1) {
        // An index of -1 addresses all items and leaves the caret where it is.
        for (Item& item : s.items) item.selected = wparam != 0;
      } else if (index >= 0 && index < count) {
        s.items[std::size_t(index)].selected = wparam != 0;
        s.current = index;
      } else {
        return LB_ERR;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return LB_OKAY;
    }
    case LB_GETSEL:
      if (wparam >= std::size_t(count)) return LB_ERR;
      return multiple(hwnd) ? (s.items[wparam].selected ? 1 : 0) : (int(wparam) == s.current ? 1 : 0);
    case LB_GETSELCOUNT:
      if (!multiple(hwnd)) return LB_ERR;
      return LRESULT(std::count_if(s.items.begin(), s.items.end(), [](const Item& i) { return i.selected; }));
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return find(s, int(wparam), reinterpret_cast<const char*>(lparam), message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      int index = find(s, int(wparam), reinterpret_cast<const char*>(lparam), false);
      if (index < 0 || multiple(hwnd)) return LB_ERR;
      select(hwnd, s, index);
      return index;
    }
    case LB_GETTOPINDEX:
      return s.top;
    case LB_SETTOPINDEX:
      if (int(wparam) < 0 || (count > 0 && int(wparam) >= count)) return LB_ERR;
      s.top = int(wparam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return LB_OKAY;
    case LB_GETITEMHEIGHT:
      return item_height(s);
    case LB_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lparam);
      if (!out || wparam >= std::size_t(count)) return LB_ERR;
      RECT r;
      GetClientRect(hwnd, &r);
      // Counted from top, so rows scrolled out above get a negative y: item 1 with top 3 and rows
      // of 16 starts at -32.
      int y = (int(wparam) - s.top) * item_height(s);
      *out = RECT{r.left, y, r.right, y + item_height(s)};
      return 1;
    }
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

}  // namespace norv::platform::user
