// EnumDisplaySettingsA and ChangeDisplaySettingsA: the primary screen's modes as the display
// offers them, and switching between them.
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "ddraw/display_modes.h"
#include "display/display.h"
#include "gdi/screen.h"
#include "user/window_ops.h"
#include "user/window_tree.h"
#include "win/errors.h"
#include "win/user.h"

namespace norv::platform::user {
namespace {

// The screen's own size, and the size in use while a program switched it.
std::mutex& switch_lock() {
  static std::mutex lock;
  return lock;
}
std::optional<SIZE>& switched_size() {
  static std::optional<SIZE> size;
  return size;
}

DWORD screen_refresh() {
  const std::vector<DWORD> rates = ddraw::refresh_rates();
  return rates.empty() ? 60 : rates.front();
}

void describe_mode(SIZE size, DEVMODEA* mode) {
  std::memset(mode, 0, sizeof(DEVMODEA));
  std::memcpy(mode->dmDeviceName, "\\\\.\\DISPLAY1", 13);
  mode->dmSize = sizeof(DEVMODEA);
  mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  mode->dmBitsPerPel = DWORD(gdi::screen_bits_per_pixel());
  mode->dmPelsWidth = DWORD(size.cx);
  mode->dmPelsHeight = DWORD(size.cy);
  mode->dmDisplayFrequency = screen_refresh();
}

// The listed size the record asks for, when every field it sets matches the listed modes.
std::optional<SIZE> requested_size(const DEVMODEA& mode) {
  if (!(mode.dmFields & DM_PELSWIDTH) || !(mode.dmFields & DM_PELSHEIGHT)) return std::nullopt;
  if ((mode.dmFields & DM_BITSPERPEL) && mode.dmBitsPerPel != DWORD(gdi::screen_bits_per_pixel())) return std::nullopt;
  if ((mode.dmFields & DM_DISPLAYFREQUENCY) && mode.dmDisplayFrequency > 1 && mode.dmDisplayFrequency != screen_refresh())
    return std::nullopt;
  for (const SIZE& size : display::current().screen_sizes())
    if (DWORD(size.cx) == mode.dmPelsWidth && DWORD(size.cy) == mode.dmPelsHeight) return size;
  return std::nullopt;
}

// After a switch: maximised windows take the new screen, every top-level window hears of it,
// and the display shows what changed.
void announce_switch() {
  const SIZE whole = display::current().desktop_size();
  gdi::set_screen_size(whole.cx, whole.cy);
  const std::vector<display::Screen> screens = display::current().screens();
  const RECT primary = screens.empty() ? RECT{0, 0, whole.cx, whole.cy} : screens.front().rect;
  std::vector<HWND> maximized;
  {
    auto lock = tree_lock();
    for (HWND hwnd : desktop().children)
      if (auto w = find_window(hwnd); w && w->maximized && !w->minimized) maximized.push_back(hwnd);
  }
  for (HWND hwnd : maximized)
    set_window_pos(hwnd, nullptr, primary.left, primary.top, primary.right - primary.left, primary.bottom - primary.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // Posted, as a mode switch of DirectDraw announces it: the caller may be any thread.
  PostMessageA(HWND_BROADCAST, WM_DISPLAYCHANGE, WPARAM(gdi::screen_bits_per_pixel()),
               MAKELPARAM(primary.right - primary.left, primary.bottom - primary.top));
}

}  // namespace

}  // namespace norv::platform::user

using namespace norv::platform::user;
namespace display = norv::platform::display;

BOOL EnumDisplaySettingsA(LPCSTR device, DWORD mode_number, DEVMODEA* mode) {
  if (device != nullptr || mode == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::vector<SIZE> sizes = display::current().screen_sizes();
  if (mode_number == ENUM_CURRENT_SETTINGS) {
    std::optional<SIZE> switched;
    {
      std::lock_guard hold(switch_lock());
      switched = switched_size();
    }
    describe_mode(switched.value_or(sizes.front()), mode);
    return TRUE;
  }
  if (mode_number == ENUM_REGISTRY_SETTINGS) {
    describe_mode(sizes.front(), mode);
    return TRUE;
  }
  if (mode_number >= sizes.size()) return FALSE;
  describe_mode(sizes[mode_number], mode);
  return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
  std::optional<SIZE> wanted;
  if (mode != nullptr) {
    wanted = requested_size(*mode);
    if (!wanted) return DISP_CHANGE_BADMODE;
    // The screen's own size is the way back.
    const SIZE own = display::current().screen_sizes().front();
    if (wanted->cx == own.cx && wanted->cy == own.cy) wanted.reset();
  }
  if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
  {
    std::lock_guard hold(switch_lock());
    std::optional<SIZE>& current = switched_size();
    const bool same = current.has_value() == wanted.has_value() &&
                      (!wanted || (current->cx == wanted->cx && current->cy == wanted->cy));
    if (same) return DISP_CHANGE_SUCCESSFUL;
    if (!display::current().switch_screen_size(wanted)) return DISP_CHANGE_FAILED;
    current = wanted;
  }
  announce_switch();
  return DISP_CHANGE_SUCCESSFUL;
}
