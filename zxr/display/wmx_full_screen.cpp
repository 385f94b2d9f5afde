// Full screen through DirectDraw: the top window takes the exclusive level and the display mode
// is set; leaving restores the desktop's mode and goes back to the normal level. Presentation
// goes through the window DC and, in full screen, also onto the primary surface.
#include "wmx_display.h"
#include "win/com.h"

namespace zxr {

namespace {

constexpr DWORD kNormalLevel = DDSCL_NORMAL;
constexpr DWORD kFullScreenLevel = DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE;

DWORD bits_for(LONG pixelType) {
  switch (pixelType) {
    case 2:
      return 32;
    case 5:
      return 16;
    default:
      return 24;
  }
}

}  // namespace

HRESULT WmxDisplay::set_full_screen_locked(DWORD flags, LONG pixelType, LONG width, LONG height) {
  const bool wanted = (flags & 1) != 0;
  if (wanted == fullScreen_) return read_display_depth() == 0 ? 0 : WMX_E_SCREEN_DEPTH;

  if (directDraw_ == nullptr) {
    HRESULT hr = CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw2,
                                  reinterpret_cast<void**>(&directDraw_));
    if (SUCCEEDED(hr)) hr = directDraw_->Initialize(nullptr);
    if (SUCCEEDED(hr)) hr = directDraw_->SetCooperativeLevel(topWindow_, kNormalLevel);
    if (FAILED(hr)) {
      if (directDraw_ != nullptr) directDraw_->Release();
      directDraw_ = nullptr;
      return WMX_E_DIRECTDRAW;
    }
  }

  if (wanted) {
    if (FAILED(directDraw_->SetCooperativeLevel(topWindow_, kFullScreenLevel))) return WMX_E_FULL_SCREEN_LEVEL;
    if (FAILED(directDraw_->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height), bits_for(pixelType),
                                           0, 0))) {
      fullScreen_ = false;
      directDraw_->SetCooperativeLevel(topWindow_, kNormalLevel);
      return WMX_E_DISPLAY_MODE;
    }
    fullScreen_ = true;
  } else {
    fullScreen_ = false;
    // Leaving full screen gives the desktop its own mode back: the screen must not stay at the
    // size and depth the display asked for.
    directDraw_->RestoreDisplayMode();
    if (FAILED(directDraw_->SetCooperativeLevel(topWindow_, kNormalLevel))) return WMX_E_NORMAL_LEVEL;
  }

  if (FAILED(make_primary())) return WMX_E_PRIMARY_SURFACE;
  return read_display_depth() == 0 ? 0 : WMX_E_SCREEN_DEPTH;
}

HRESULT WmxDisplay::SetFullScreen(DWORD flags, LONG pixelType, LONG width, LONG height) {
  Lock lock(*this);
  return set_full_screen_locked(flags, pixelType, width, height);
}

}  // namespace zxr
