/*
 * Starts the process's one display from a table of backends on first use, and holds the screen
 * arithmetic the backends share. Whoever calls current() first creates the display; later callers
 * get the same object. The two helpers keep no state: one completes the list of sizes a program
 * may switch to, the other lays out the screens for the size chosen.
 */
#include <mutex>
#include <string>

#include "display/display.h"
#include "core/backend_table.h"
#include "norv/settings.h"

namespace norv::platform::display {
namespace {

constexpr DisplayBackend kBackends[] = {
    {"sdl", "SDL2 windows on the desktop", create_sdl_display, false},
    {"headless", "a virtual desktop in memory", create_headless_display, false},
};

std::unique_ptr<Display> start_display() {
  std::string wanted = norv::settings::get("DISPLAY");
  return start_backend(kBackends, "display", "NORV_DISPLAY", wanted, wanted,
                       [](const DisplayBackend& backend) { return backend.create(); });
}

}  // namespace

std::span<const DisplayBackend> display_backends() { return kBackends; }

Display& current() {
  static std::once_flag once;
  static std::unique_ptr<Display> instance;
  // Threads racing here wait until the first has filled instance.
  std::call_once(once, [] { instance = start_display(); });
  return *instance;
}

}  // namespace norv::platform::display

namespace norv::platform::display {

// Keeps the first of equal sizes and the given order, so a caller's own size put first stays
// first.
std::vector<SIZE> with_standard_size(std::vector<SIZE> sizes) {
  std::vector<SIZE> unique;
  auto add = [&unique](SIZE size) {
    for (const SIZE& known : unique)
      if (known.cx == size.cx && known.cy == size.cy) return;
    unique.push_back(size);
  };
  for (const SIZE& size : sizes) add(size);
  add(SIZE{640, 480});
  return unique;
}

std::vector<Screen> screens_with_primary(const std::vector<Screen>& own, SIZE size) {
  if (own.empty()) return {Screen{RECT{0, 0, size.cx, size.cy}, RECT{0, 0, size.cx, size.cy}}};
  std::vector<Screen> screens = own;
  const RECT primary = own.front().rect;
  // Primary 0..1280 switched to 640 wide: 0 + 640 - 1280 = -640, so a neighbour at 1280..2560
  // moves to 640..1920.
  const LONG shift = primary.left + size.cx - primary.right;
  screens.front().rect = RECT{primary.left, primary.top, primary.left + size.cx, primary.top + size.cy};
  screens.front().work = screens.front().rect;
  for (std::size_t i = 1; i < screens.size(); ++i) {
    // Only screens starting at or beyond the primary's old right edge move; those left of it,
    // above or below stay.
    if (own[i].rect.left < primary.right) continue;
    screens[i].rect.left += shift;
    screens[i].rect.right += shift;
    screens[i].work.left += shift;
    screens[i].work.right += shift;
  }
  return screens;
}

}  // namespace norv::platform::display
