// The test side of the desktop: input injection, running until idle, captures.
#include "norv/desktop_test.h"

#include "user/desktop_compose.h"
#include "display/window_host.h"
#include "norv/utf8_text.h"
#include "user/input.h"
#include "user/message_queue.h"
#include "user/window_tree.h"

namespace norv::desktop {

using norv::platform::user::MouseButton;
using norv::platform::user::push_raw_input;
using norv::platform::user::RawInput;

namespace {

// Tests number the buttons 0 left, 1 right and 2 middle; an unknown number counts as left.
MouseButton to_button(int button) {
  return button == 1 ? MouseButton::right : button == 2 ? MouseButton::middle : MouseButton::left;
}

// A scan code for the keys tests press (set 1, as a PC keyboard sends them).
int scan_code(int vk) {
  // Each string lists the letter keys of one row from left to right, because their codes run on in
  // that order. VK codes of letters equal the upper-case characters, so 'E' at index 2 of the
  // first row gives 0x10 + 2 = 0x12.
  static const char* const row1 = "QWERTYUIOP";
  static const char* const row2 = "ASDFGHJKL";
  static const char* const row3 = "ZXCVBNM";
  for (int i = 0; row1[i]; ++i)
    if (vk == row1[i]) return 0x10 + i;
  for (int i = 0; row2[i]; ++i)
    if (vk == row2[i]) return 0x1E + i;
  for (int i = 0; row3[i]; ++i)
    if (vk == row3[i]) return 0x2C + i;
  if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
  switch (vk) {
    // Zero sits to the right of 9 on the keyboard, so its code follows 0x0A, the code of 9, and
    // the formula for 1 to 9 can't produce it.
    case '0': return 0x0B;
    case VK_ESCAPE: return 0x01;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_RETURN: return 0x1C;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: return 0x1D;
    case VK_SHIFT: case VK_LSHIFT: return 0x2A;
    case VK_RSHIFT: return 0x36;
    case VK_MENU: case VK_LMENU: case VK_RMENU: return 0x38;
    case VK_SPACE: return 0x39;
    case VK_HOME: return 0x47;
    case VK_UP: return 0x48;
    case VK_PRIOR: return 0x49;
    case VK_LEFT: return 0x4B;
    case VK_RIGHT: return 0x4D;
    case VK_END: return 0x4F;
    case VK_DOWN: return 0x50;
    case VK_NEXT: return 0x51;
    case VK_INSERT: return 0x52;
    case VK_DELETE: return 0x53;
    // F1 to F10 have consecutive codes, so F10 gives 0x3B + 9 = 0x44. A key without an entry gets
    // 0 and is still sent, carrying just its virtual key.
    default: return (vk >= VK_F1 && vk <= VK_F1 + 9) ? 0x3B + (vk - VK_F1) : 0;
  }
}

// The navigation keys share their scan codes with the numeric keypad, and right Ctrl and Alt share
// theirs with the left ones; this flag tells them apart. VK_PRIOR to VK_DOWN is a continuous range
// holding Page Up, Page Down, End, Home and the arrows.
bool extended_key(int vk) {
  return vk == VK_RCONTROL || vk == VK_RMENU || (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT ||
         vk == VK_DELETE || vk == VK_DIVIDE;
}

// Moves and wheel turns pass button 0, which becomes left here, so the kind has to be read before
// the button.
void mouse(RawInput::Kind kind, int x, int y, int button, bool down, int wheel_delta, DWORD time) {
  RawInput input;
  input.kind = kind;
  input.pt = POINT{x, y};
  input.button = to_button(button);
  input.down = down;
  input.wheel = wheel_delta;
  input.time = time;
  push_raw_input(input);
}

void key(int vk, bool down, DWORD time) {
  RawInput input;
  input.kind = RawInput::Kind::key;
  input.vk = vk;
  input.scan = scan_code(vk);
  input.extended = extended_key(vk);
  input.down = down;
  input.time = time;
  push_raw_input(input);
}

}  // namespace

void mouse_move(int x, int y, DWORD time) { mouse(RawInput::Kind::move, x, y, 0, false, 0, time); }
void mouse_down(int x, int y, int button, DWORD time) {
  mouse(RawInput::Kind::button, x, y, button, true, 0, time);
}
void mouse_up(int x, int y, int button, DWORD time) { mouse(RawInput::Kind::button, x, y, button, false, 0, time); }
void click(int x, int y, int button, DWORD time) {
  mouse_down(x, y, button, time);
  mouse_up(x, y, button, time);
}
void wheel(int x, int y, int delta, DWORD time) { mouse(RawInput::Kind::wheel, x, y, 0, false, delta, time); }
void key_down(int vk, DWORD time) { key(vk, true, time); }
void key_up(int vk, DWORD time) { key(vk, false, time); }
void key_press(int vk, DWORD time) {
  key_down(vk, time);
  key_up(vk, time);
}

void type_text(std::string_view text) {
  // The position of a character is the digit key that types it with Shift: '%' is at index 5, so
  // it becomes '5' with Shift.
  static constexpr std::string_view kShifted = ")!@#$%^&*(";
  struct Punctuation {
    char plain, shifted;
    int vk;
  };
  // Virtual keys of the punctuation on a US keyboard, each with its plain and its shifted
  // character.
  static constexpr Punctuation kPunctuation[] = {{';', ':', 0xBA}, {'=', '+', 0xBB}, {',', '<', 0xBC},
                                                 {'-', '_', 0xBD}, {'.', '>', 0xBE}, {'/', '?', 0xBF},
                                                 {'`', '~', 0xC0}, {'[', '{', 0xDB}, {'\\', '|', 0xDC},
                                                 {']', '}', 0xDD}, {'\'', '"', 0xDE}};
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t next = norv::platform::next_char_start(text, start);
    const std::string_view whole = text.substr(start, next - start);
    start = next;
    // A character outside ASCII has no key in these tables, so it goes in whole as text, without
    // key events.
    if (whole.size() > 1 || static_cast<unsigned char>(whole[0]) >= 0x80) {
      text_input(whole);
      continue;
    }
    const char c = whole[0];
    int vk = 0;
    bool shift = false;
    if (c >= 'a' && c <= 'z') vk = c - 'a' + 'A';
    else if (c >= 'A' && c <= 'Z') vk = c, shift = true;
    else if (c >= '0' && c <= '9') vk = c;
    else if (c == ' ') vk = VK_SPACE;
    else if (auto at = kShifted.find(c); at != std::string_view::npos) vk = '0' + int(at), shift = true;
    for (const Punctuation& p : kPunctuation) {
      if (c == p.plain) vk = p.vk;
      if (c == p.shifted) vk = p.vk, shift = true;
    }
    // Characters that no table covers, such as a line break, are dropped; a test presses VK_RETURN
    // for that.
    if (!vk) continue;
    // Shift must go down before the key and come up after it, so that it is held for the whole key
    // press.
    if (shift) key_down(VK_SHIFT);
    key_press(vk);
    if (shift) key_up(VK_SHIFT);
  }
}

void text_input(std::string_view text) {
  RawInput input;
  input.kind = RawInput::Kind::text;
  input.text = std::string(text);
  push_raw_input(input);
}

bool drop_files(int x, int y, const std::vector<std::string>& host_paths) {
  return norv::platform::user::deliver_dropped_files(nullptr, POINT{x, y}, host_paths);
}

int run_until_idle() {
  constexpr int kLimit = 100000;  // a window that keeps posting to itself must not hang a test
  int count = 0;
  MSG msg{};
  while (count < kLimit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PeekMessageA has already taken the quit message off the queue, so it is posted again with
      // its exit code for the program's own loop to find. It isn't included in the count.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    ++count;
  }
  return count;
}

Image capture_desktop() { return norv::platform::user::compose_desktop(); }
Image capture_window(HWND top_level) { return norv::platform::user::window_image(top_level); }

}  // namespace norv::desktop
