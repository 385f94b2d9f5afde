/*
 * Swaps a panel path for the variant drawn for the window's monitor. Find measures the monitor and
 * hands its rectangle to FindForRect, which leaves its choice in path_. The pointer Find returns
 * points into that string, so the next call can invalidate it.
 */
#include "setupfiles/panel_variant_finder.h"

#include <cstdlib>

#include "files/path_parts.h"

namespace fotrix {
namespace {

struct ScreenSize {
  int width, height;
  const char* suffix;
};

// Must stay sorted by rising height, because the search stops counting at the first size that does
// not fit.
constexpr ScreenSize kSizes[] = {{640, 480, "640x480"},     {800, 600, "800x600"},     {1024, 768, "1024x768"},
                                 {1152, 864, "1152x864"},   {1280, 1024, "1280x1024"}, {1600, 1200, "1600x1200"}};

std::string Limited(const char* path) {
  std::string text(path);
  // Leaves room for the ending NUL within MAX_PATH.
  if (text.size() >= MAX_PATH) text.resize(MAX_PATH - 1);
  return text;
}

}  // namespace

const char* PanelVariantFinder::Find(const char* path, HWND window) {
  if (path == nullptr || window == nullptr) return nullptr;
  RECT screen{};
  if (FAILED(GetScreenRect(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &screen))) return path_.c_str();
  // The result can be dropped: with no variant, path_ already holds the given path.
  FindForRect(path, &screen);
  return path_.c_str();
}

HRESULT PanelVariantFinder::GetScreenRect(HMONITOR monitor, RECT* rect) {
  if (rect == nullptr) return E_INVALIDARG;
  // These metrics give the size of the primary monitor.
  if (monitor == nullptr) {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return S_OK;
  }
  MONITORINFO info{};
  // GetMonitorInfo fails unless the size is filled in first.
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return E_FAIL;
  *rect = info.rcMonitor;
  return S_OK;
}

HRESULT PanelVariantFinder::FindForRect(const char* path, const RECT* screen) {
  if (path == nullptr || screen == nullptr) return E_INVALIDARG;
  // Set before the search, so that a failure leaves the given path as the answer.
  path_ = Limited(path);
  const int height = std::abs(screen->bottom - screen->top);
  std::size_t fitting = 0;
  while (fitting < std::size(kSizes) && kSizes[fitting].height <= height) ++fitting;
  const PathParts parts = PathParts::Split(path_);
  // Goes from the largest fitting size down. At a height of 1080 five sizes fit, so 1280x1024 is
  // tried first and 640x480 last. With none fitting the loop does not run.
  for (std::size_t i = fitting; i-- > 0;) {
    const std::string candidate = parts.WithSuffix(kSizes[i].suffix);
    // A candidate that is too long or does not exist is passed over for the next smaller size.
    if (candidate.size() < MAX_PATH && PathExists(candidate)) {
      path_ = candidate;
      return S_OK;
    }
  }
  return E_FAIL;
}

}  // namespace fotrix
