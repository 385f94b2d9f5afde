// Device input as the layer receives it from a display backend (or a test), before it becomes
// messages, and the input state the USER calls read.
#pragma once

#include <cstdint>
#include <optional>

#include "win/user.h"

namespace norv::platform::user {

enum class MouseButton { left, right, middle };

struct RawInput {
  enum class Kind { move, button, wheel, key } kind = Kind::move;
  POINT pt{};                      // screen position (move, button, wheel)
  MouseButton button = MouseButton::left;
  bool down = false;               // button and key
  int wheel = 0;                   // wheel: multiples of WHEEL_DELTA
  int vk = 0;                      // key
  int scan = 0;                    // key
  bool extended = false;           // key
  DWORD time = 0;                  // message time
  // Filled in when queued: the keyboard as it was when the key changed.
  bool was_down = false;
  bool alt_down = false;
  bool control_down = false;
};

// Queues device input; the thread that owns the target window turns it into messages when it
// next looks at its queue. `time` 0 stamps the event with the clock's current time.
void push_raw_input(RawInput input);

// A thread took an input message from its queue: GetKeyState now sees the change it carries.
void note_retrieved(const MSG& msg);

// True while raw input waits for a thread to pick it up.
bool raw_input_pending();

POINT cursor_position();
// Moves the cursor without input (SetCursorPos, the backend's pointer after a warp).
void set_cursor_position(POINT pt);

// The character a key gives with the current modifiers (US layout), or 0.
int key_to_char(int vk, bool shift, bool ctrl, bool caps_lock);

// Focus, activation and capture are each thread's own; the foreground window is the desktop's.
// The window that gets the mouse whatever lies under it: the foreground thread's capture, or a
// background thread's while a button is held.
HWND mouse_capture(bool button_held);
// The window keyboard input goes to: the foreground thread's focus, else the foreground window.
HWND keyboard_window();
// Whether the window is its thread's active window, or holds its thread's focus.
bool holds_activation(HWND hwnd);
bool is_active_window(HWND hwnd);
// A window goes away (destroyed, hidden, minimised): its thread drops focus, capture and active,
// and another window is activated in its place.
void forget_input_window(HWND hwnd);
// A thread ended: its input state goes with it.
void forget_thread_input(DWORD thread_id);
// Makes a top-level window its thread's active window (null: the calling thread has none). It
// becomes the foreground window with `foreground`, or when its thread is the foreground one (or
// no window is). The window's messages reach it on its own thread.
void activate_window(HWND hwnd, WORD how, bool foreground);

// Sends WM_SETCURSOR for the window under the cursor again (after a capture change).
int current_cursor_id();  // the built-in cursor shown now (32512 arrow ...), 0 for hidden/custom

}  // namespace norv::platform::user
