// Raw device input to messages: hit testing, mouse activation, cursors, double clicks, key bits.
#include "user/input.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "display/display.h"
#include "norv/utf8_text.h"
#include "user/message_queue.h"
#include "user/window_tree.h"
#include "win/errors.h"

namespace norv::platform::user {

namespace {

struct InputState {
  std::mutex mutex;
  std::deque<RawInput> raw;
  POINT cursor{};
  std::optional<RECT> clip;
  std::array<BYTE, 256> async{};  // 0x80 down, 0x01 toggled
  std::array<BYTE, 256> sync{};   // as the messages retrieved so far saw it
  // The last button press, for double clicks.
  HWND click_hwnd = nullptr;
  UINT click_message = 0;
  DWORD click_time = 0;
  POINT click_pt{};
  bool click_was_double = false;
};

InputState& state() {
  static auto* s = new InputState;
  return *s;
}

struct Queued {
  RawInput input;
  WPARAM buttons_and_modifiers = 0;  // MK_* at the time of the event
};

constexpr int button_vk(MouseButton b) {
  return b == MouseButton::left ? VK_LBUTTON : b == MouseButton::right ? VK_RBUTTON : VK_MBUTTON;
}

UINT button_message(MouseButton b, bool down) {
  switch (b) {
    case MouseButton::left: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case MouseButton::right: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case MouseButton::middle: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  }
  return 0;
}

WPARAM mk_flags(const std::array<BYTE, 256>& keys) {
  WPARAM mk = 0;
  if (keys[VK_LBUTTON] & 0x80) mk |= MK_LBUTTON;
  if (keys[VK_RBUTTON] & 0x80) mk |= MK_RBUTTON;
  if (keys[VK_MBUTTON] & 0x80) mk |= MK_MBUTTON;
  if (keys[VK_SHIFT] & 0x80) mk |= MK_SHIFT;
  if (keys[VK_CONTROL] & 0x80) mk |= MK_CONTROL;
  return mk;
}

// Keeps the generic and the left/right entries of a modifier in step.
void set_key(std::array<BYTE, 256>& keys, int vk, bool down) {
  auto apply = [&](int k) {
    if (down && !(keys[std::size_t(k)] & 0x80)) keys[std::size_t(k)] ^= 0x01;  // toggles on each press
    keys[std::size_t(k)] = BYTE((keys[std::size_t(k)] & 0x01) | (down ? 0x80 : 0));
  };
  apply(vk & 0xFF);
  auto generic = [&](int left, int right, int both) {
    if (vk == left || vk == right) {
      bool any = down || (keys[std::size_t(left == vk ? right : left)] & 0x80);
      keys[std::size_t(both)] = BYTE((keys[std::size_t(both)] & 0x01) | (any ? 0x80 : 0));
    }
  };
  generic(VK_LSHIFT, VK_RSHIFT, VK_SHIFT);
  generic(VK_LCONTROL, VK_RCONTROL, VK_CONTROL);
  generic(VK_LMENU, VK_RMENU, VK_MENU);
}

std::deque<Queued>& queued() {
  static auto* q = new std::deque<Queued>;
  return *q;
}

// Where an event goes: keys to the foreground thread's focus, the wheel there too (else under the
// pointer), the mouse to a capture or the window under the pointer.
HWND target_of(const Queued& item) {
  const RawInput& ev = item.input;
  if (ev.kind == RawInput::Kind::key || ev.kind == RawInput::Kind::text) return keyboard_window();
  if (ev.kind == RawInput::Kind::wheel)
    if (HWND focus = keyboard_window()) return focus;
  bool button_held = (item.buttons_and_modifiers & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0 ||
                     ev.kind == RawInput::Kind::button;
  if (HWND cap = mouse_capture(button_held)) return cap;
  return window_at_point(ev.pt);
}

std::shared_ptr<ThreadQueue> queue_of_window(HWND hwnd) {
  auto lock = tree_lock();
  auto w = find_window(hwnd);
  return w ? w->queue : nullptr;
}

void deliver(ThreadQueue& q, const MSG& msg) {
  {
    std::lock_guard lock(q.mutex);
    q.input.push_back(msg);
  }
}

// The thread that owns the target turns a mouse event into messages.
void process_mouse(ThreadQueue& q, const Queued& item, HWND target) {
  const RawInput& ev = item.input;
  bool captured = GetCapture() == target;
  LRESULT hit = HTCLIENT;
  if (ev.kind == RawInput::Kind::wheel) {
    WPARAM w = MAKEWPARAM(int(item.buttons_and_modifiers), ev.wheel);
    deliver(q, MSG{target, WM_MOUSEWHEEL, w, MAKELPARAM(ev.pt.x, ev.pt.y), ev.time, ev.pt});
    return;
  }
  if (!captured) {
    hit = SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM(ev.pt.x, ev.pt.y));
    // A transparent part hands the point to the window beneath: the parent for a child.
    while (hit == HTTRANSPARENT) {
      HWND parent = GetAncestor(target, GA_PARENT);
      if (!parent || parent == desktop_handle()) return;
      target = parent;
      hit = SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM(ev.pt.x, ev.pt.y));
    }
  }
  UINT message = ev.kind == RawInput::Kind::move ? WM_MOUSEMOVE : button_message(ev.button, ev.down);
  bool eat = false;
  if (ev.kind == RawInput::Kind::button && ev.down) {
    HWND top = GetAncestor(target, GA_ROOT);
    if (top && top != GetForegroundWindow()) {
      LRESULT how = SendMessageA(target, WM_MOUSEACTIVATE, WPARAM(top), MAKELPARAM(int(hit), int(message)));
      if (how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT) activate_window(top, WA_CLICKACTIVE, true);
      eat = how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT;
    }
  }
  if (!captured && IsWindow(target)) SendMessageA(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(int(hit), int(message)));
  if (eat || !IsWindow(target)) return;

  bool client = hit == HTCLIENT;
  if (ev.kind == RawInput::Kind::button && ev.down) {
    InputState& s = state();
    UINT class_style = UINT(GetClassLongA(target, GCL_STYLE));
    bool wants_double = !client || (class_style & CS_DBLCLKS);
    int dx = std::abs(ev.pt.x - s.click_pt.x), dy = std::abs(ev.pt.y - s.click_pt.y);
    bool is_double = wants_double && !s.click_was_double && s.click_hwnd == target && s.click_message == message &&
                     ev.time - s.click_time <= GetDoubleClickTime() && dx <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                     dy <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    s.click_hwnd = target;
    s.click_message = message;
    s.click_time = ev.time;
    s.click_pt = ev.pt;
    s.click_was_double = is_double;
    if (is_double) message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
  }
  if (client) {
    POINT p = ev.pt;
    ScreenToClient(target, &p);
    deliver(q, MSG{target, message, item.buttons_and_modifiers, MAKELPARAM(p.x, p.y), ev.time, ev.pt});
  } else {
    deliver(q, MSG{target, message + (WM_NCMOUSEMOVE - WM_MOUSEMOVE), WPARAM(hit), MAKELPARAM(ev.pt.x, ev.pt.y),
                   ev.time, ev.pt});
  }
}

void process_key(ThreadQueue& q, const RawInput& ev, HWND target) {
  int vk = ev.vk;
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) vk = VK_SHIFT;
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) vk = VK_CONTROL;
  if (vk == VK_LMENU || vk == VK_RMENU) vk = VK_MENU;
  bool alt = ev.alt_down;
  bool no_focus = GetFocus() == nullptr;
  bool system = no_focus || (alt && !ev.control_down) || vk == 0x79 /* VK_F10 */ || (vk == VK_MENU && !ev.down);
  LPARAM bits = 1 | (LPARAM(ev.scan & 0xFF) << 16);
  if (ev.extended) bits |= KF_EXTENDED_BIT;
  if (alt) bits |= KF_ALTDOWN_BIT;
  if (!ev.down || ev.was_down) bits |= KF_REPEAT_BIT;
  if (!ev.down) bits |= KF_UP_BIT;
  UINT message = ev.down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  const MSG msg{target, message, WPARAM(vk), bits, ev.time, cursor_position()};
  std::lock_guard lock(q.mutex);
  q.input.push_back(msg);
  // The press keeps the text it typed until TranslateMessage asks for it.
  if (ev.down && ev.text) q.key_texts.push_back(ThreadQueue::KeyText{msg, *ev.text});
}

// Characters that came with no key go to the focus as they are, unless Ctrl or the left Alt is
// held: text typed then is a shortcut's, which the keys themselves carry.
void process_text(ThreadQueue& q, const RawInput& ev, HWND target) {
  if (!ev.text || ev.control_down || ev.left_alt_down) return;
  const std::string_view text = *ev.text;
  for (std::size_t at = 0; at < text.size(); at = next_char_start(text, at)) {
    const char32_t c = char_at(text, at).code;
    if (is_text_char(c)) deliver(q, MSG{target, WM_CHAR, WPARAM(c), 1, ev.time, cursor_position()});
  }
}

}  // namespace

void push_raw_input(RawInput input) {
  InputState& s = state();
  if (input.time == 0) input.time = DWORD(now_ms());
  Queued item{input, 0};
  HWND target = nullptr;
  {
    std::lock_guard lock(s.mutex);
    const bool keyboard = input.kind == RawInput::Kind::key || input.kind == RawInput::Kind::text;
    if (!keyboard) {
      if (s.clip) {
        input.pt.x = std::clamp(input.pt.x, s.clip->left, s.clip->right - 1);
        input.pt.y = std::clamp(input.pt.y, s.clip->top, s.clip->bottom - 1);
        item.input.pt = input.pt;
      }
      s.cursor = input.pt;
    }
    if (input.kind == RawInput::Kind::button) set_key(s.async, button_vk(input.button), input.down);
    if (input.kind == RawInput::Kind::key) {
      item.input.was_down = (s.async[std::size_t(input.vk & 0xFF)] & 0x80) != 0;
      set_key(s.async, input.vk, input.down);
      // Alt's own release still counts as Alt held, as on a PC keyboard.
      bool alt_key = input.vk == VK_MENU || input.vk == VK_LMENU || input.vk == VK_RMENU;
      item.input.alt_down = (s.async[VK_MENU] & 0x80) != 0 || (alt_key && !input.down);
    }
    if (keyboard) {
      // A plain Alt (no side named) counts as the left one.
      item.input.left_alt_down = (s.async[VK_LMENU] & 0x80) != 0 ||
                                 ((s.async[VK_MENU] & 0x80) != 0 && (s.async[VK_RMENU] & 0x80) == 0);
      item.input.control_down = (s.async[VK_CONTROL] & 0x80) != 0;
    }
    item.buttons_and_modifiers = mk_flags(s.async);
    queued().push_back(item);
  }
  target = target_of(item);
  if (auto q = queue_of_window(target)) q->signal();
  if (auto ui = ui_queue()) ui->signal();
}

bool raw_input_pending() {
  std::lock_guard lock(state().mutex);
  return !queued().empty();
}

void route_raw_input(ThreadQueue& q) {
  // One thread at a time decides who gets the next event and takes it.
  static std::mutex route_mutex;
  for (;;) {
    // Like hardware input, an event becomes a message only once the thread has taken the one
    // before it: what that message does (SetCapture, SetFocus) decides where the next goes.
    {
      std::lock_guard lock(q.mutex);
      if (!q.input.empty()) return;
    }
    Queued item;
    std::unique_lock route(route_mutex);
    {
      std::lock_guard lock(state().mutex);
      if (queued().empty()) return;
      item = queued().front();
    }
    bool key = item.input.kind == RawInput::Kind::key;
    HWND target = target_of(item);
    auto owner = target ? queue_of_window(target) : nullptr;
    if (owner && owner.get() != &q) {
      owner->signal();  // the event waits, in order, for the thread that owns its window
      return;
    }
    {
      std::lock_guard lock(state().mutex);
      if (queued().empty()) return;
      queued().pop_front();
    }
    route.unlock();
    if (!owner) {
      // Nobody gets the event; the thread-side key state still follows the keyboard.
      std::lock_guard lock(state().mutex);
      if (key) set_key(state().sync, item.input.vk, item.input.down);
      if (item.input.kind == RawInput::Kind::button) set_key(state().sync, button_vk(item.input.button), item.input.down);
      continue;
    }
    if (key) process_key(q, item.input, target);
    else if (item.input.kind == RawInput::Kind::text) process_text(q, item.input, target);
    else process_mouse(q, item, target);
  }
}

namespace {

// A modifier's message names the generic key; its side comes from the scan code (Shift) or the
// extended bit (Control, Alt), so that the thread's state also knows the left and right keys.
int sided_key(const MSG& msg) {
  const int vk = int(msg.wParam);
  const bool extended = (msg.lParam & KF_EXTENDED_BIT) != 0;
  if (vk == VK_SHIFT) return ((msg.lParam >> 16) & 0xFF) == 0x36 ? VK_RSHIFT : VK_LSHIFT;
  if (vk == VK_CONTROL) return extended ? VK_RCONTROL : VK_LCONTROL;
  if (vk == VK_MENU) return extended ? VK_RMENU : VK_LMENU;
  return vk;
}

}  // namespace

void note_retrieved(const MSG& msg) {
  std::lock_guard lock(state().mutex);
  auto& keys = state().sync;
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: set_key(keys, sided_key(msg), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: set_key(keys, sided_key(msg), false); break;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK:
      set_key(keys, VK_LBUTTON, true); break;
    case WM_LBUTTONUP: case WM_NCLBUTTONUP: set_key(keys, VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK:
      set_key(keys, VK_RBUTTON, true); break;
    case WM_RBUTTONUP: case WM_NCRBUTTONUP: set_key(keys, VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: set_key(keys, VK_MBUTTON, true); break;
    case WM_MBUTTONUP: set_key(keys, VK_MBUTTON, false); break;
    default: break;
  }
}

POINT cursor_position() {
  std::lock_guard lock(state().mutex);
  return state().cursor;
}

void set_cursor_position(POINT pt) {
  std::lock_guard lock(state().mutex);
  state().cursor = pt;
}

int key_to_char(int vk, bool shift, bool ctrl, bool caps_lock) {
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return vk - 'A' + 1;
    return (shift != caps_lock) ? vk : vk - 'A' + 'a';
  }
  if (ctrl) {
    if (vk == VK_RETURN) return '\n';
    if (vk == VK_BACK) return 0x7F;
    return vk == VK_ESCAPE ? 0x1B : 0;
  }
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return '0' + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case 0xBA: return shift ? ':' : ';';
    case 0xBB: return shift ? '+' : '=';
    case 0xBC: return shift ? '<' : ',';
    case 0xBD: return shift ? '_' : '-';
    case 0xBE: return shift ? '>' : '.';
    case 0xBF: return shift ? '?' : '/';
    case 0xC0: return shift ? '~' : '`';
    case 0xDB: return shift ? '{' : '[';
    case 0xDC: return shift ? '|' : '\\';
    case 0xDD: return shift ? '}' : ']';
    case 0xDE: return shift ? '"' : '\'';
    default: return 0;
  }
}

}  // namespace norv::platform::user

using namespace norv::platform::user;
namespace display = norv::platform::display;

SHORT GetKeyState(int vk) {
  std::lock_guard lock(state().mutex);
  BYTE b = state().sync[std::size_t(vk & 0xFF)];
  return SHORT(((b & 0x80) ? 0x8000 : 0) | (b & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
  std::lock_guard lock(state().mutex);
  return (state().async[std::size_t(vk & 0xFF)] & 0x80) ? SHORT(0x8000) : SHORT(0);
}

BOOL GetKeyboardState(BYTE* keys) {
  if (!keys) return FALSE;
  std::lock_guard lock(state().mutex);
  std::copy(state().sync.begin(), state().sync.end(), keys);
  return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = cursor_position();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  POINT pt{x, y};
  {
    std::lock_guard lock(state().mutex);
    if (state().clip) {
      pt.x = std::clamp(pt.x, state().clip->left, state().clip->right - 1);
      pt.y = std::clamp(pt.y, state().clip->top, state().clip->bottom - 1);
    }
  }
  display::current().warp_cursor(pt);
  // The pointer moved: windows see a mouse move there, as after a real move.
  push_raw_input(RawInput{RawInput::Kind::move, pt});
  return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
  POINT moved{};
  bool move = false;
  {
    std::lock_guard lock(state().mutex);
    if (!rect || rect_empty(*rect)) {
      state().clip.reset();
      return TRUE;
    }
    state().clip = *rect;
    POINT c = state().cursor;
    if (!rect_contains(*rect, c)) {
      moved = POINT{std::clamp(c.x, rect->left, rect->right - 1), std::clamp(c.y, rect->top, rect->bottom - 1)};
      move = true;
    }
  }
  if (move) SetCursorPos(moved.x, moved.y);
  return TRUE;
}

BOOL GetClipCursor(LPRECT rect) {
  if (!rect) return FALSE;
  std::lock_guard lock(state().mutex);
  SIZE screen = display::current().desktop_size();
  *rect = state().clip.value_or(RECT{0, 0, screen.cx, screen.cy});
  return TRUE;
}

UINT GetDoubleClickTime() { return 500; }
