// Monitors: the display's screens as HMONITOR handles (the screen's number plus one), with the
// work areas that SystemParametersInfoA may have narrowed.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "display/display.h"
#include "user/monitors.h"
#include "win/errors.h"
#include "win/user.h"

namespace norv::platform::user {

namespace {

// Turns screens into monitor handles and back, and picks the screen for a point, a rectangle or a
// window. Lookups start from current_screens, which takes a fresh copy of the display's list and
// lays the stored work areas over it. The map of work areas is the one state kept here, and
// work_mutex guards it. A lookup tries a direct hit first and leaves a miss to fallback, which
// follows the caller's flags.
std::mutex& work_mutex() {
  static std::mutex m;
  return m;
}

// Work areas set by SystemParametersInfoA, by screen.
std::map<std::size_t, RECT>& set_work_areas() {
  static std::map<std::size_t, RECT> areas;
  return areas;
}

// The right and bottom edges are outside, so a point on the seam of two screens has one owner:
// with screens at 0..1920 and 1920..3840, x = 1920 is on the second.
bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

LONG overlap(const RECT& a, const RECT& b) {
  LONG width = std::min(a.right, b.right) - std::max(a.left, b.left);
  LONG height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  // Both signs are tested because two gaps would multiply to a positive area: -50 by -50 gives
  // 2500.
  return width > 0 && height > 0 ? width * height : 0;
}

// How far a point lies from a rectangle (0 inside), in squared pixels.
long long distance(const RECT& r, POINT p) {
  // right - 1 is the last column inside, so x = right counts as one pixel away, not zero.
  long long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - (r.right - 1) : 0;
  long long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - (r.bottom - 1) : 0;
  return dx * dx + dy * dy;
}

// Adding one keeps screen 0 from becoming the null handle, which means no monitor.
HMONITOR handle_of(std::size_t index) { return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(index + 1)); }

HMONITOR fallback(const std::vector<display::Screen>& screens, DWORD flags, POINT near) {
  if (flags == MONITOR_DEFAULTTOPRIMARY) return handle_of(0);
  if (flags != MONITOR_DEFAULTTONEAREST) return nullptr;
  std::size_t best = 0;
  for (std::size_t i = 1; i < screens.size(); ++i)
    if (distance(screens[i].rect, near) < distance(screens[best].rect, near)) best = i;
  return handle_of(best);
}

}  // namespace

std::vector<display::Screen> current_screens() {
  std::vector<display::Screen> screens = display::current().screens();
  std::lock_guard lock(work_mutex());
  // Entries for a screen that is absent are skipped but stay stored, and apply again once the
  // screen is back.
  for (const auto& [index, work] : set_work_areas())
    if (index < screens.size()) screens[index].work = work;
  return screens;
}

std::optional<std::size_t> screen_index(HMONITOR monitor) {
  auto value = reinterpret_cast<std::uintptr_t>(monitor);
  if (value == 0 || value > display::current().screens().size()) return std::nullopt;
  return std::size_t(value - 1);
}

HMONITOR monitor_from_rect(const RECT& rect, DWORD flags) {
  std::vector<display::Screen> screens = current_screens();
  std::size_t best = 0;
  LONG best_overlap = 0;
  for (std::size_t i = 0; i < screens.size(); ++i)
    if (LONG area = overlap(screens[i].rect, rect); area > best_overlap) best = i, best_overlap = area;
  if (best_overlap > 0) return handle_of(best);
  // An empty rectangle still lies on the monitor that holds its corner.
  POINT corner{rect.left, rect.top};
  for (std::size_t i = 0; i < screens.size(); ++i)
    if (contains(screens[i].rect, corner)) return handle_of(i);
  return fallback(screens, flags, POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

void set_work_area(std::size_t screen, const std::optional<RECT>& work) {
  std::lock_guard lock(work_mutex());
  if (work) set_work_areas()[screen] = *work;
  else set_work_areas().erase(screen);
}

}  // namespace norv::platform::user

using namespace norv::platform::user;

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  auto screens = current_screens();
  for (std::size_t i = 0; i < screens.size(); ++i)
    if (contains(screens[i].rect, point)) return handle_of(i);
  return fallback(screens, flags, point);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT rect{};
  // A window whose rectangle cannot be had gets the primary screen, unless the flags ask for null.
  if (!GetWindowRect(hwnd, &rect)) return flags == MONITOR_DEFAULTTONULL ? nullptr : handle_of(0);
  return monitor_from_rect(rect, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  auto index = screen_index(monitor);
  if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXA)) || !index) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto screens = current_screens();
  // The display is asked twice, by screen_index and by current_screens, so a screen may have gone
  // in between.
  if (*index >= screens.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->rcMonitor = screens[*index].rect;
  info->rcWork = screens[*index].work;
  info->dwFlags = *index == 0 ? MONITORINFOF_PRIMARY : 0;
  // Only the larger structure has szDevice; cbSize, checked above, is what permits the cast.
  if (info->cbSize == sizeof(MONITORINFOEXA)) {
    auto* extended = reinterpret_cast<MONITORINFOEXA*>(info);
    std::snprintf(extended->szDevice, sizeof extended->szDevice, "\\\\.\\DISPLAY%zu", *index + 1);
  }
  return TRUE;
}
