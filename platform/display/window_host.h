// What a display backend asks of the window system and how it hands device input back. USER
// implements these, so that a backend never reaches into USER's window tree or queues.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "win/user.h"

namespace norv::platform::user {

enum class MouseButton { left, right, middle };

// Device input as the layer receives it from a display backend (or a test), before it becomes
// messages.
struct RawInput {
  enum class Kind { move, button, wheel, key, text } kind = Kind::move;
  POINT pt{};                      // screen position (move, button, wheel)
  MouseButton button = MouseButton::left;
  bool down = false;               // button and key
  int wheel = 0;                   // wheel: multiples of WHEEL_DELTA
  int vk = 0;                      // key
  int scan = 0;                    // key
  bool extended = false;           // key
  // key: the text the display's keyboard layout made of this press (empty for a dead key or a
  // key that types nothing); none where the display gives no text, and the layer then takes the
  // character from the key as a US keyboard has it. text: characters typed with no key of their
  // own (a dead key's or a compose sequence's result), as UTF-8.
  std::optional<std::string> text;
  DWORD time = 0;                  // message time
  // Filled in when queued: the keyboard as it was when the key changed.
  bool was_down = false;
  bool alt_down = false;
  bool left_alt_down = false;
  bool control_down = false;
};

// Queues device input; the thread that owns the target window turns it into messages when it
// next looks at its queue. `time` 0 stamps the event with the clock's current time.
void push_raw_input(RawInput input);

POINT cursor_position();

// Files dropped from the desktop become WM_DROPFILES for the window under the drop that accepts
// files (WS_EX_ACCEPTFILES, or the nearest ancestor that does). `host_paths` are the dropped
// files as the desktop names them; `screen` is the drop position. Returns false when no window
// there accepts files.
bool deliver_dropped_files(HWND hint, POINT screen, const std::vector<std::string>& host_paths);
// The window that takes files dropped at a screen point (WS_EX_ACCEPTFILES, or the nearest
// ancestor that does), or null.
HWND files_window_at(POINT screen);

// A drag from another program across the desktop's windows, for the drop targets registered on
// them (RegisterDragDrop). Each position moves the drag (the first enters); the files the
// first position names (host paths) are what the drag offers until the drop says for certain.
// When the first positions name none and a later one does (a source that answered late), the
// drag leaves and enters again there with them. A drop without positions before it (a desktop
// that reports only the drop) enters and drops at the drop point. The targets are called on the calling thread once it
// next looks at its queue, never from inside the display's event loop. desktop_drag_drop
// returns false when no drop target lies under `screen` (the files then go to
// deliver_dropped_files). `answered`, when given, hears the effect the target under a position
// answered, on the same thread: where no drop target is, a window that takes dropped files
// answers a copy of the files the drag names, and DROPEFFECT_NONE is the answer where neither is.
void desktop_drag_position(POINT screen, const std::vector<std::string>& host_paths = {},
                           std::function<void(DWORD effect)> answered = {});
void desktop_drag_leave();
bool desktop_drag_drop(POINT screen, const std::vector<std::string>& host_paths);

// A top-level window as the display shows it.
struct TopLevelView {
  RECT rect{};                              // screen coordinates
  bool visible = false;                     // shown and not minimised
  bool topmost = false;                     // WS_EX_TOPMOST
  bool tool = false;                        // WS_EX_TOOLWINDOW: not on the task bar
  std::string title;
  std::optional<std::vector<RECT>> shape;   // window region, window coordinates
};
// Nullopt for a window that is gone.
std::optional<TopLevelView> top_level_view(HWND hwnd);
// The top-level windows, bottom of the Z order first.
std::vector<HWND> top_levels_bottom_up();
// With the window's surface held still: `copy` gets its pixels as the display shows them (the
// caret drawn in; 0x00RRGGBB, `width` a row) and the surface counts as presented. False when
// the window is gone or has no surface.
bool present_window_pixels(HWND hwnd,
                           const std::function<void(const std::uint32_t* pixels, int width, int height)>& copy);

// The whole desktop composed from the top-level windows (the caret drawn in; 0x00RRGGBB), every
// window's surface counting as presented.
norv::desktop::Image present_desktop_pixels();

// The thread that drives the display (the process's first UI thread): whether the caller is
// it, and a way to have it look at its queue (and so pump the display) soon.
bool on_display_thread();
void wake_display_thread();

}  // namespace norv::platform::user
