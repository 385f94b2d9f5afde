// The input state the USER calls read (device input itself arrives through display/window_host.h).
#pragma once

#include <cstdint>
#include <optional>

#include "display/window_host.h"
#include "win/user.h"

namespace norv::platform::user {

// A thread took an input message from its queue: GetKeyState now sees the change it carries.
void note_retrieved(const MSG& msg);

// True while raw input waits for a thread to pick it up.
bool raw_input_pending();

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
