// Panel files drawn for a screen size: "Name1024x768.pnl" beside "Name.pnl". The finder picks the
// largest variant that fits the height of the screen a window is on.
#pragma once

#include <string>

#include "win/user.h"

namespace fotrix {

class PanelVariantFinder {
 public:
  // The chosen path (kept by the finder until the next call), or null without a window or path.
  // When the window's screen cannot be measured the path is the one given before.
  const char* Find(const char* path, HWND window);
  // Chooses for a screen rectangle: S_OK with a variant, E_FAIL (the given path kept) without
  // one, E_INVALIDARG for a missing argument.
  HRESULT FindForRect(const char* path, const RECT* screen);
  // The monitor's rectangle, or without a monitor the whole screen.
  static HRESULT GetScreenRect(HMONITOR monitor, RECT* rect);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace fotrix
