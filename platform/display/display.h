// The display device behind USER: where top-level windows appear and where input comes from.
// Backends: "headless" (a virtual desktop in memory) and "sdl" (each top-level window an SDL2
// window). Chosen by NORV_DISPLAY; a named backend that cannot start is an error. Backends see
// the window system only through display/window_host.h.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "win/types.h"

namespace norv::platform::display {

// A cursor shape of its own (one from a module's resources): 0xAARRGGBB pixels, rows top-down.
struct CursorImage {
  int width = 0;
  int height = 0;
  POINT hotspot{};
  std::vector<std::uint32_t> argb;
};

// One screen of the desktop, in desktop coordinates: all of it, and what windows may cover
// (without the desktop's panels and task bars).
struct Screen {
  RECT rect{};
  RECT work{};
};

// The sizes given, each once, with 640 x 480 after them unless they hold it.
std::vector<SIZE> with_standard_size(std::vector<SIZE> sizes);
// The screens when the primary one takes `size`: it stays at the top left, and the screens that
// lay to its right move by its change of width (work areas with them, the primary's all of it).
std::vector<Screen> screens_with_primary(const std::vector<Screen>& own, SIZE size);

// A drag started in this process (DoDragDrop) that has left the process's windows, offered to
// the desktop's other programs. Used on the display thread only; going away, it leaves the
// program under it.
class OutsideDrag {
 public:
  virtual ~OutsideDrag() = default;
  // The pointer as the desktop has it, and whether its left button is down; false when unknown.
  virtual bool pointer(POINT* screen, bool* button_down) = 0;
  // Offers the drag to the program under the point (leaving the one before) with the effect the
  // source wants: the effect that program last answered (DROPEFFECT_NONE where none takes it).
  virtual DWORD move(POINT screen, DWORD wanted) = 0;
  // Drops where it last moved: the effect the program carried out, DROPEFFECT_NONE when refused.
  virtual DWORD drop() = 0;
  virtual void leave() = 0;
};

class Display {
 public:
  virtual ~Display() = default;
  virtual const char* name() const = 0;
  virtual SIZE desktop_size() const { return SIZE{1024, 768}; }
  // The screens, the primary one first; by default one screen over the whole desktop.
  virtual std::vector<Screen> screens() const {
    SIZE size = desktop_size();
    RECT all{0, 0, size.cx, size.cy};
    return {Screen{all, all}};
  }
  // The desktop's refresh rate in hertz, 0 where the backend has no real screen to ask.
  virtual int refresh_rate() const { return 0; }

  // The sizes the primary screen can take (its display modes), its own size first, each once.
  // Every display offers 640 x 480.
  virtual std::vector<SIZE> screen_sizes() const { return with_standard_size({desktop_size()}); }
  // Switches the primary screen to one of screen_sizes() (nullopt: back to its own size); the
  // desktop and the screens follow. False, and nothing changes, for a size it does not offer.
  virtual bool switch_screen_size(std::optional<SIZE> size) { return !size; }

  // A top-level window appeared, changed (position, size, visibility, shape, Z order, title) or
  // went away. Called on any thread; the backend does its device work on the display thread, in
  // `pump`.
  virtual void window_changed(HWND) {}
  virtual void window_destroyed(HWND) {}
  // Part of a top-level window's surface changed (surface coordinates).
  virtual void surface_changed(HWND, const RECT&) {}

  // On the display thread, each time it looks at its queue: device events become raw input, and
  // pending window work is done. Returns the milliseconds until the backend wants to be pumped
  // again even without messages (0: only when woken).
  virtual int pump() { return 0; }

  // The shape the cursor has now (0 hidden, else a built-in cursor id such as 32512).
  virtual void cursor_changed(int) {}
  // The cursor now has a shape of its own; backends that cannot show one show the arrow.
  virtual void cursor_image_changed(std::shared_ptr<const CursorImage>) { cursor_changed(32512); }
  virtual void capture_changed(bool) {}
  virtual void warp_cursor(POINT) {}

  // Exclusive full screen (DirectDraw): `frame` fills the screen, scaled with its aspect kept.
  // Called on any thread; ending gives the desktop back.
  virtual void show_full_screen(std::shared_ptr<const norv::desktop::Image>) {}
  // Whether show_full_screen puts frames on a screen; where it does not, nobody converts them.
  virtual bool shows_full_screen() const { return false; }
  virtual void end_full_screen() {}

  // A drag of files (host paths) over the desktop's other programs; null where there are none
  // to reach (the headless desktop).
  virtual std::unique_ptr<OutsideDrag> start_outside_drag(const std::vector<std::string>&) { return nullptr; }

  // Text on the desktop's clipboard, for backends that bridge it.
  virtual std::optional<std::string> clipboard_text() { return std::nullopt; }
  virtual void set_clipboard_text(const std::string&) {}
};

struct DisplayBackend {
  const char* name;
  const char* description;
  std::unique_ptr<Display> (*create)();
  bool demand_only;
};

// The table, in the order an unnamed choice tries it.
std::span<const DisplayBackend> display_backends();

// The process's display, started on first use from NORV_DISPLAY. Aborts with a message naming
// the backend when a named one cannot start.
Display& current();

std::unique_ptr<Display> create_headless_display();
std::unique_ptr<Display> create_sdl_display();

}  // namespace norv::platform::display
