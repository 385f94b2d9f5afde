// MessageBoxA drawn as a dialog of the layer's own controls, and MessageBeep. Tests answer boxes
// through an answer function (no window at all) or act in the dialog like a user.
#include <algorithm>
#include <mutex>

#include "mm/beep.h"
#include "norv/desktop_test.h"
#include "user/controls/control_common.h"
#include "user/controls/controls.h"
#include "user/dialog/dialog.h"
#include "user/dialog/dialog_modal.h"
#include "win/user.h"

namespace norv::platform::user {

namespace {

std::mutex& answer_mutex() {
  static std::mutex m;
  return m;
}

// Read and replaced under answer_mutex(). While it holds an empty function, which is how it
// starts, MessageBoxA shows a real dialog.
norv::desktop::MessageBoxAnswer& answer() {
  static norv::desktop::MessageBoxAnswer a;
  return a;
}

struct BoxButton {
  int id;
  const char* text;
};

// The buttons of a box type, left to right.
std::vector<BoxButton> buttons_of(UINT type) {
  // Only the bits under MB_TYPEMASK choose the buttons; icon, default-button and modality flags
  // are ignored here. An unknown type falls through to a single OK, so the list is never empty and
  // its first entry can be relied on.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

struct BoxSetup {
  UINT type;
  int default_id;
};

INT_PTR CALLBACK box_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    const auto* setup = reinterpret_cast<const BoxSetup*>(lparam);
    // The type is kept in the dialog itself because the setup pointer arrives with WM_INITDIALOG
    // alone, while WM_COMMAND has to work out the buttons again.
    SetWindowLongPtrA(dialog, DWLP_USER, LONG_PTR(setup->type));
    // Returning FALSE below tells the dialog code not to pick a focus itself, so the default
    // button is recorded here as the control to get it.
    if (auto state = dialog_state(dialog)) state->saved_focus = GetDlgItem(dialog, setup->default_id);
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = LOWORD(wparam);
  auto type = UINT(GetWindowLongPtrA(dialog, DWLP_USER));
  auto buttons = buttons_of(type);
  bool present = std::any_of(buttons.begin(), buttons.end(), [&](const BoxButton& b) { return b.id == id; });
  // Esc answers Cancel where there is one, and OK in a box that has only OK.
  if (id == IDCANCEL && !present) {
    // Yes/No and Abort/Retry/Ignore have no Cancel to give, so the command is swallowed and the
    // box stays open.
    if ((type & MB_TYPEMASK) != MB_OK) return TRUE;
    id = IDOK;
    present = true;
  }
  if (present) EndDialog(dialog, id);
  return TRUE;
}

// Lays the box out in dialog units of its font: the text above, the buttons centred below.
DialogTemplate box_template(const std::string& text, const std::string& caption, UINT type, int default_id) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
  if (type & MB_SETFOREGROUND) t.style |= DS_SETFOREGROUND;
  if (type & (MB_SYSTEMMODAL | MB_TOPMOST)) t.ex_style |= WS_EX_TOPMOST;
  t.title = caption;
  t.has_font = true;
  t.points = 8;
  t.face = "MS Sans Serif";
  // Measure in pixels with the dialog's font, then convert with its base units.
  LOGFONTA lf{};
  // 8 points at 96 dots per inch is 8 * 96 / 72 = 10.67, rounded to 11; the negative sign asks for
  // character height rather than cell height.
  lf.lfHeight = -11;
  // Thirteen characters plus the terminating zero.
  std::copy_n("MS Sans Serif", 14, lf.lfFaceName);
  HFONT font = CreateFontIndirectA(&lf);
  SIZE letters = text_size(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The average width of the 52 letters, rounded: 312 pixels give (312 / 26 + 1) / 2 = 6. The
  // floor of 1 keeps the divisions below from dividing by zero.
  SIZE unit{std::max<LONG>(1, (letters.cx / 26 + 1) / 2), std::max<LONG>(1, letters.cy)};
  int widest = 0, lines = 0;
  std::size_t start = 0;
  // With <=, an empty text still counts as one line, and a trailing newline adds a blank one:
  // "a\n" gives 2.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    widest = std::max<int>(widest, text_size(font, std::string_view(text).substr(start, end - start)).cx);
    ++lines;
    start = end + 1;
  }
  DeleteObject(font);
  auto buttons = buttons_of(type);
  constexpr int kButtonWidth = 50, kButtonHeight = 14, kGap = 6, kMargin = 8;
  int row_width = int(buttons.size()) * kButtonWidth + (int(buttons.size()) - 1) * kGap;
  // A horizontal dialog unit is a quarter of the base width: 600 pixels at base 6 make 400 units,
  // plus 4 spare, capped at 300.
  int text_width = std::min(widest * 4 / unit.cx + 4, 300);
  // Adds the rows that wrapping the widest line needs, at 8 units a row: one line of 400 units
  // gives (400 + 299) / 300 = 2 rows, so 18 units. The max covers a text of blank lines, where the
  // division yields 0.
  int text_height = std::max(lines, (widest * 4 / unit.cx + 299) / 300 + lines - 1) * 8 + 2;
  int width = std::max(row_width, text_width) + 2 * kMargin;
  int height = kMargin + text_height + kMargin + kButtonHeight + kMargin;
  t.units = RECT{0, 0, width, height};
  DialogItemTemplate label;
  // SS_NOPREFIX shows an ampersand in the message as typed, whereas in the button texts it marks
  // the access key.
  label.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
  label.units = RECT{kMargin, kMargin, kMargin + text_width, kMargin + text_height};
  label.id = 0xFFFF;
  label.class_name = kStaticClass;
  label.text = text;
  t.items.push_back(label);
  int x = (width - row_width) / 2, y = height - kMargin - kButtonHeight;
  for (const BoxButton& b : buttons) {
    DialogItemTemplate button;
    button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == default_id ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    // Starts a new group at the first button, so the arrow keys move among the buttons and not to
    // the label.
    if (&b == &buttons.front()) button.style |= WS_GROUP;
    button.units = RECT{x, y, x + kButtonWidth, y + kButtonHeight};
    button.id = WORD(b.id);
    button.class_name = kButtonClass;
    button.text = b.text;
    t.items.push_back(button);
    x += kButtonWidth + kGap;
  }
  return t;
}

}  // namespace

}  // namespace norv::platform::user

namespace norv::desktop {

// Passing an empty function brings the dialog back.
void set_message_box_answer(MessageBoxAnswer a) {
  using norv::platform::user::answer;
  using norv::platform::user::answer_mutex;
  std::lock_guard lock(answer_mutex());
  answer() = std::move(a);
}

}  // namespace norv::desktop

using namespace norv::platform::user;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::string body = text ? text : "";
  std::string title = caption ? caption : "Error";
  norv::desktop::MessageBoxAnswer respond;
  {
    // The function is copied out and called after the lock is released, so it may itself open a
    // box or set another answer without deadlocking.
    std::lock_guard lock(answer_mutex());
    respond = answer();
  }
  // A box with an icon sounds like its kind of message.
  if (type & MB_ICONMASK) MessageBeep(type & MB_ICONMASK);
  if (respond) return respond(body, title, type);
  auto buttons = buttons_of(type);
  // The default button's number sits in bits 8 to 11: MB_DEFBUTTON2 is 0x100, giving index 1. An
  // index past the last button falls back to the first.
  std::size_t default_index = (type & MB_DEFMASK) >> 8;
  int default_id = buttons[default_index < buttons.size() ? default_index : 0].id;
  // Lives on this stack frame; the dialog reads it through the pointer while it is being
  // initialised, before the modal call returns.
  BoxSetup setup{type, default_id};
  INT_PTR result = run_modal_template(nullptr, box_template(body, title, type, default_id), owner, box_proc,
                                      reinterpret_cast<LPARAM>(&setup));
  return int(result);
}

BOOL MessageBeep(UINT type) { return norv::mm::beep(type) ? TRUE : FALSE; }
