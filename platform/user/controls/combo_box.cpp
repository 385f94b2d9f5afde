// The "ComboBox" class: a selection field (an edit for the simple and drop-down kinds, the chosen
// item for drop-down lists) over a list box that the drop-down kinds show on demand.
#include <algorithm>
#include <cstring>

#include "user/controls/control_common.h"
#include "user/controls/controls.h"
#include "user/window_tree.h"

namespace norv::platform::user {

namespace {

// Joins a field, an optional edit and a separate list window into one control, with the list
// holding the items and the selection. combo_box_proc passes plain item messages straight to the
// list and handles those that also affect the field. drop() opens and closes the list, and
// end_choice() settles or undoes what was picked while it was open. show_selection() copies the
// list's selection into the field, so code that moves the selection calls it afterwards. The
// parent hears of all this through CBN_ codes sent by notify_parent.
constexpr int kEditId = 1001;  // the id of a combo box's edit
constexpr int kButtonWidth = 16;

// `list` is a child window for the simple kind and a popup for the others; `edit` stays null for a
// drop-down list. `selection_at_drop` is what a dismissed choice returns to.
struct ComboState : ControlBase {
  HWND list = nullptr;
  HWND edit = nullptr;
  int drop_height = 0;  // the height of the list when dropped down
  bool dropped = false;
  bool focused = false;
  int selection_at_drop = -1;
  bool showing_selection = false;  // the edit's text changes because the selection did
};

// The three kinds are the values 1 to 3 in the low two style bits, so they are compared as a
// number: CBS_DROPDOWNLIST, 3, has the bits of both other kinds.
DWORD kind(HWND hwnd) { return DWORD(GetWindowLongA(hwnd, GWL_STYLE)) & 3; }
bool is_list_kind(HWND hwnd) { return kind(hwnd) == CBS_DROPDOWNLIST; }

// The text height plus three pixels above and below: a font 13 high gives a field of 19.
int field_height(const ComboState& s) { return std::max<LONG>(1, text_size(s.font, "Xy").cy) + 6; }

// Gives an empty text for no selection and for an index the list rejects. The extra byte in the
// buffer holds the terminator that LB_GETTEXT writes.
std::string item_text(const ComboState& s, int index) {
  if (index < 0) return {};
  LRESULT length = SendMessageA(s.list, LB_GETTEXTLEN, WPARAM(index), 0);
  if (length < 0) return {};
  std::vector<char> buffer(std::size_t(length) + 1);
  SendMessageA(s.list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer.data()));
  return buffer.data();
}

// The list answers -1 when nothing is selected, and item_text() accepts that.
int selection(const ComboState& s) { return int(SendMessageA(s.list, LB_GETCURSEL, 0, 0)); }

// The field shows the selected item: the edit's text, or the painted text of a drop-down list.
void show_selection(HWND hwnd, ComboState& s) {
  if (s.edit) {
    std::string text = item_text(s, selection(s));
    // Setting the text makes the edit report a change while SendMessageA is still running. The
    // flag keeps WM_COMMAND from passing that on as if the user had typed.
    s.showing_selection = true;
    SendMessageA(s.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(s.edit, EM_SETSEL, 0, -1);
    s.showing_selection = false;
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

void drop(HWND hwnd, ComboState& s, bool down) {
  // The simple kind's list is permanently visible. The second test makes repeated calls harmless,
  // so CBN_DROPDOWN and CBN_CLOSEUP are sent once per change.
  if (kind(hwnd) == CBS_SIMPLE || s.dropped == down) return;
  if (down) {
    // Sent before the rows are counted, so a parent that fills the list in reply gets a height
    // that fits the new items.
    notify_parent(hwnd, CBN_DROPDOWN);
    RECT r;
    GetWindowRect(hwnd, &r);
    int rows = std::max<LRESULT>(1, SendMessageA(s.list, LB_GETCOUNT, 0, 0));
    // As high as its rows plus two pixels of border, at most `drop_height`, but never less than
    // one row. With rows of 13 and a `drop_height` of 101, 5 rows give 67, 20 rows give 101, and a
    // `drop_height` of 0 still gives 15.
    int height = std::min<int>(s.drop_height, int(rows * SendMessageA(s.list, LB_GETITEMHEIGHT, 0, 0)) + 2);
    height = std::max(height, int(SendMessageA(s.list, LB_GETITEMHEIGHT, 0, 0)) + 2);
    s.dropped = true;
    s.selection_at_drop = selection(s);
    // The popup is placed in screen coordinates, directly under the field and as wide. Not
    // activating it leaves the focus in the field, which goes on receiving the keys.
    SetWindowPos(s.list, HWND_TOPMOST, r.left, r.bottom, r.right - r.left, height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // With the capture the list also gets clicks made outside it.
    SetCapture(s.list);
  } else {
    // Cleared before the capture is released and the list hidden, so a nested call to close it
    // returns at the top.
    s.dropped = false;
    if (GetCapture() == s.list) ReleaseCapture();
    SetWindowPos(s.list, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    notify_parent(hwnd, CBN_CLOSEUP);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The user chose (or, with -1, dismissed) in the dropped-down list.
void end_choice(HWND hwnd, ComboState& s, int chosen) {
  if (chosen >= 0) {
    SendMessageA(s.list, LB_SETCURSEL, WPARAM(chosen), 0);
    // The list's selection may already have moved while it was open, so the comparison is with the
    // one noted in drop(). Picking the same item again sends CBN_SELENDOK without CBN_SELCHANGE.
    if (chosen != s.selection_at_drop) {
      show_selection(hwnd, s);
      notify_parent(hwnd, CBN_SELCHANGE);
    }
    notify_parent(hwnd, CBN_SELENDOK);
  } else {
    // Puts back the selection from before the drop; if that was -1, the list ends with none.
    SendMessageA(s.list, LB_SETCURSEL, WPARAM(s.selection_at_drop), 0);
    show_selection(hwnd, s);
    notify_parent(hwnd, CBN_SELENDCANCEL);
  }
  // Comes last, so CBN_CLOSEUP follows the notification of the choice.
  drop(hwnd, s, false);
}

// Up and Down on a closed field step through the items.
void step(HWND hwnd, ComboState& s, int delta) {
  int count = int(SendMessageA(s.list, LB_GETCOUNT, 0, 0));
  if (count == 0) return;
  int from = selection(s);
  // With nothing selected, either key picks item 0. Otherwise the step stops at the ends: from
  // item 4 of 5, Down gives 5, is cut to 4, and the parent is not notified.
  int to = std::clamp(from < 0 ? 0 : from + delta, 0, count - 1);
  if (to == from) return;
  SendMessageA(s.list, LB_SETCURSEL, WPARAM(to), 0);
  show_selection(hwnd, s);
  notify_parent(hwnd, CBN_SELCHANGE);
}

void create_parts(HWND hwnd, ComboState& s, const CREATESTRUCTA& cs) {
  DWORD style = DWORD(cs.style);
  // The height given at creation covers field and list together: 120 with a field of 19 leaves 101
  // for the list. The drop-down kinds then shrink their own window to the field below.
  s.drop_height = std::max(0, cs.cy - field_height(s));
  int width = cs.cx;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWL_HINSTANCE));
  if (kind(hwnd) == CBS_SIMPLE) {
    s.list = CreateWindowExA(0, kComboListClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, field_height(s), width,
                             s.drop_height, hwnd, nullptr, instance, nullptr);
  } else {
    // The popup belongs to the top-level window rather than to the combo box, so it can reach
    // beyond the parent's edges. The price is that WM_DESTROY has to destroy it by hand.
    HWND top = GetAncestor(hwnd, GA_ROOT);
    s.list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kComboListClass, "", WS_POPUP | WS_BORDER, 0, 0,
                             width, s.drop_height, top, nullptr, instance, nullptr);
    SetWindowPos(hwnd, nullptr, 0, 0, width, field_height(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The list learns which combo box it serves, and whether to sort, before any item can reach it.
  SendMessageA(s.list, kListAttachCombo, reinterpret_cast<WPARAM>(hwnd), (style & CBS_SORT) ? 1 : 0);
  if (!is_list_kind(hwnd)) {
    // Leaves room for the arrow button: at a width of 100 the edit runs from 2 to 82, where
    // paint() starts the button.
    int edit_width = kind(hwnd) == CBS_SIMPLE ? width : width - kButtonWidth;
    s.edit = CreateWindowExA(0, kEditClass, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 2, 2, edit_width - 4,
                             field_height(s) - 4, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)),
                             instance, nullptr);
  }
}

// The field is as high as the font asks; the list keeps the rest of the height it was made with.
void fit_field(HWND hwnd, ComboState& s) {
  RECT r;
  GetClientRect(hwnd, &r);
  int width = r.right - r.left;
  if (kind(hwnd) == CBS_SIMPLE) {
    // A new font moves the boundary between field and list inside an unchanged window. For the
    // drop-down kinds the window itself takes the new height and `drop_height` stays as it was.
    MoveWindow(s.list, 0, field_height(s), width, std::max<int>(0, r.bottom - field_height(s)), TRUE);
  } else {
    SetWindowPos(hwnd, nullptr, 0, 0, width, field_height(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (s.edit) {
    int edit_width = kind(hwnd) == CBS_SIMPLE ? width : width - kButtonWidth;
    MoveWindow(s.edit, 2, 2, edit_width - 4, field_height(s) - 4, TRUE);
  }
}

void paint(HWND hwnd, ComboState& s) {
  ControlPaint paint(hwnd);
  if (!paint.dc) return;
  HDC dc = paint.dc;
  RECT r = paint.client;
  // Only the field is painted here; the list and the edit are windows that paint themselves.
  RECT field{r.left, r.top, r.right, r.top + field_height(s)};
  HGDIOBJ old_font = SelectObject(dc, font_or_default(s.font));
  HBRUSH background = parent_colours(hwnd, dc, WM_CTLCOLOREDIT);
  FillRect(dc, &field, background);
  sunken_frame(dc, field);
  if (kind(hwnd) != CBS_SIMPLE) {
    RECT button{field.right - kButtonWidth - 2, field.top + 2, field.right - 2, field.bottom - 2};
    fill_system(dc, button, COLOR_BTNFACE);
    if (s.dropped) FrameRect(dc, &button, system_brush(COLOR_BTNSHADOW));
    else raised_frame(dc, button);
    // The arrow: a small triangle pointing down.
    int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 1;
    // The rows are 7, 5, 3 and 1 pixels wide, each centred on cx.
    for (int row = 0; row < 4; ++row) fill_system(dc, RECT{cx - 3 + row, cy + row, cx + 4 - row, cy + row + 1}, COLOR_BTNTEXT);
    if (is_list_kind(hwnd)) {
      RECT text{field.left + 3, field.top + 3, button.left - 1, field.bottom - 3};
      // While the list is open the highlight belongs to its row, not to the field.
      bool highlight = s.focused && !s.dropped;
      if (highlight) fill_system(dc, text, COLOR_HIGHLIGHT);
      COLORREF ink = !IsWindowEnabled(hwnd) ? GetSysColor(COLOR_GRAYTEXT)
                     : highlight            ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                            : GetTextColor(dc);
      RECT label{text.left + 1, text.top, text.right, text.bottom};
      draw_label(dc, item_text(s, selection(s)), label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, ink);
      if (highlight) focus_frame(dc, text);
    }
  }
  SelectObject(dc, old_font);
}

// The CB_ messages that are the list's LB_ messages.
UINT list_message(UINT message) {
  // CB_SETCURSEL, CB_SELECTSTRING and CB_RESETCONTENT are left out because the field must follow
  // them; combo_box_proc handles them itself. 0 means that a message is not forwarded.
  switch (message) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETCURSEL: return LB_GETCURSEL;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    default: return 0;
  }
}

}  // namespace

LRESULT CALLBACK combo_box_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto state = control_state<ComboState>(hwnd);
  if (!state) return 0;
  ComboState& s = *state;
  // The list's answer can go back unchanged, as LB_ERR and CB_ERR are both -1. Until the list
  // exists, the answer is CB_ERR.
  if (UINT forwarded = list_message(message)) return s.list ? SendMessageA(s.list, forwarded, wparam, lparam) : CB_ERR;
  switch (message) {
    case WM_CREATE:
      create_parts(hwnd, s, *reinterpret_cast<const CREATESTRUCTA*>(lparam));
      // -1 makes the creation of the window fail.
      return s.list ? 0 : -1;
    case WM_DESTROY:
      // The simple kind's list is a child and goes with its parent, as does the edit.
      if (s.list && IsWindow(s.list) && kind(hwnd) != CBS_SIMPLE) DestroyWindow(s.list);
      return 0;
    case WM_SETFONT:
      // Not left to handle_font_message, since the parts need the font too and the field's height
      // depends on it. The font is stored first because fit_field() measures with it.
      s.font = reinterpret_cast<HFONT>(wparam);
      if (s.list) SendMessageA(s.list, WM_SETFONT, wparam, lparam);
      if (s.edit) SendMessageA(s.edit, WM_SETFONT, wparam, lparam);
      fit_field(hwnd, s);
      if (LOWORD(lparam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s.font);
    case WM_GETDLGCODE:
      // While the list is open, Enter and Escape must come here to end the choice instead of
      // pressing a dialog's buttons.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (s.dropped ? DLGC_WANTALLKEYS : 0);
    case WM_PAINT:
      paint(hwnd, s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_GETTEXTLENGTH:
    case WM_GETTEXT:
      if (s.edit) return SendMessageA(s.edit, message, wparam, lparam);
      {
        std::string text = item_text(s, selection(s));
        if (message == WM_GETTEXTLENGTH) return LRESULT(text.size());
        return copy_text_out(text, wparam, lparam);
      }
    case WM_SETTEXT:
      if (s.edit) return SendMessageA(s.edit, message, wparam, lparam);
      {
        // A drop-down list can only show one of its items.
        LRESULT index = SendMessageA(s.list, LB_FINDSTRINGEXACT, WPARAM(-1), lparam);
        // A text that matches no item leaves the selection alone.
        if (index < 0) return CB_ERR;
        SendMessageA(s.list, LB_SETCURSEL, WPARAM(index), 0);
        show_selection(hwnd, s);
        return TRUE;
      }
    case WM_SETFOCUS:
      s.focused = true;
      if (s.edit) {
        // Moving the focus on sends this window a WM_KILLFOCUS that names the edit. The test there
        // returns early, so the combo box still counts as focused.
        SetFocus(s.edit);
        SendMessageA(s.edit, EM_SETSEL, 0, -1);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      notify_parent(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS: {
      HWND to = reinterpret_cast<HWND>(wparam);
      if (to && (to == s.edit || to == s.list)) return 0;
      // Leaving with the list open counts as dismissing it, so the old selection is back before
      // the parent gets CBN_KILLFOCUS.
      if (s.dropped) end_choice(hwnd, s, -1);
      s.focused = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      notify_parent(hwnd, CBN_KILLFOCUS);
      return 0;
    }
    case WM_COMMAND:
      // The edit's changes are the combo box's.
      if (reinterpret_cast<HWND>(lparam) == s.edit && s.edit && !s.showing_selection) {
        if (HIWORD(wparam) == EN_CHANGE) notify_parent(hwnd, CBN_EDITCHANGE);
        if (HIWORD(wparam) == EN_UPDATE) notify_parent(hwnd, CBN_EDITUPDATE);
        // Focus that passes from the edit to the combo box itself has not left the control.
        if (HIWORD(wparam) == EN_KILLFOCUS && GetFocus() != hwnd) {
          s.focused = false;
          notify_parent(hwnd, CBN_KILLFOCUS);
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!s.edit) SetFocus(hwnd);
      else SetFocus(s.edit);
      if (kind(hwnd) != CBS_SIMPLE) drop(hwnd, s, !s.dropped);
      return 0;
    case WM_KEYDOWN:
      if (wparam == WPARAM(VK_F1 + 3) || ((wparam == VK_DOWN || wparam == VK_UP) && GetKeyState(VK_MENU) < 0)) {
        // Closing this way accepts the current row. With no row selected, selection() gives -1 and
        // the choice ends as dismissed.
        if (s.dropped) end_choice(hwnd, s, selection(s));
        else drop(hwnd, s, true);
      } else if (s.dropped && wparam == VK_RETURN) {
        end_choice(hwnd, s, selection(s));
      } else if (s.dropped && wparam == VK_ESCAPE) {
        end_choice(hwnd, s, -1);
      } else if (s.dropped) {
        // The list does not have the focus, so keys that move within it are handed on.
        SendMessageA(s.list, WM_KEYDOWN, wparam, lparam);
      } else if (wparam == VK_DOWN || wparam == VK_UP) {
        step(hwnd, s, wparam == VK_DOWN ? 1 : -1);
      }
      return 0;
    case WM_SYSKEYDOWN:
      // An arrow pressed with Alt arrives as a system key. The rest go to the default procedure,
      // which handles menus and Alt+F4.
      if (wparam == VK_DOWN || wparam == VK_UP) {
        if (s.dropped) end_choice(hwnd, s, selection(s));
        else drop(hwnd, s, true);
        return 0;
      }
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case kComboListTracked:
      // The edit follows the row being tracked, but the parent is not told until the choice ends.
      if (s.edit) show_selection(hwnd, s);
      return 0;
    case kComboListChosen:
      end_choice(hwnd, s, int(wparam));
      return 0;
    case CB_SETCURSEL: {
      LRESULT r = SendMessageA(s.list, LB_SETCURSEL, wparam, 0);
      // A selection set by the program updates the field without CBN_SELCHANGE. An index of -1
      // clears both selection and field.
      show_selection(hwnd, s);
      return r;
    }
    case CB_SELECTSTRING: {
      LRESULT r = SendMessageA(s.list, LB_SELECTSTRING, wparam, lparam);
      if (r >= 0) show_selection(hwnd, s);
      return r;
    }
    case CB_RESETCONTENT:
      SendMessageA(s.list, LB_RESETCONTENT, 0, 0);
      // With no items left the selection is -1, so this empties the edit as well.
      show_selection(hwnd, s);
      return CB_OKAY;
    case CB_SHOWDROPDOWN:
      drop(hwnd, s, wparam != 0);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* out = reinterpret_cast<RECT*>(lparam);
      if (!out) return CB_ERR;
      GetWindowRect(hwnd, out);
      // Adds the list's full share to the field, 19 + 101 = 120 in the example above, even while
      // it is closed.
      out->bottom = out->top + field_height(s) + s.drop_height;
      return CB_OKAY;
    }
    case CB_LIMITTEXT:
      return s.edit ? SendMessageA(s.edit, EM_LIMITTEXT, wparam, 0) : CB_ERR;
    case CB_GETEDITSEL:
      return s.edit ? SendMessageA(s.edit, EM_GETSEL, wparam, lparam) : CB_ERR;
    case CB_SETEDITSEL:
      // Start and end come as two signed 16-bit halves. Without the cast to SHORT an end of -1,
      // meaning the end of the text, would become 65535.
      return s.edit ? (SendMessageA(s.edit, EM_SETSEL, WPARAM(SHORT(LOWORD(lparam))), SHORT(HIWORD(lparam))), TRUE)
                    : CB_ERR;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

}  // namespace norv::platform::user
