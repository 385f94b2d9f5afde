/*
 * Turns raw DirectDraw answers into the facts the engine works with: a pixel depth, a verdict on
 * the card, video memory sizes, the desktop mode and the object behind a surface. The functions
 * keep no state between calls, and failing calls go through Report, except for the optional
 * refresh rate. PixelDepthOf and GetDesktopMode recognise formats with the same helper but treat
 * an unknown one differently: the first fails, the second falls back to the raw bit count.
 */
#include "display/display_facts.h"

#include "base/diagnostics.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

constexpr const char* kModule = "Helpers";

void PrintMasks(const DDPIXELFORMAT& format) {
  Print("   red_mask  =$%08x\n", unsigned(format.dwRBitMask));
  Print("   green_mask=$%08x\n", unsigned(format.dwGBitMask));
  Print("   blue_mask =$%08x\n", unsigned(format.dwBBitMask));
}

bool HasMasks(const DDPIXELFORMAT& format, DWORD red, DWORD green, DWORD blue) {
  return format.dwRBitMask == red && format.dwGBitMask == green && format.dwBBitMask == blue;
}

// The depth of a standard format, 0 for any other.
int StandardDepth(const DDPIXELFORMAT& format) {
  const bool rgb = (format.dwFlags & DDPF_RGB) != 0;
  switch (format.dwRGBBitCount) {
    case 8: return (format.dwFlags & DDPF_PALETTEINDEXED8) ? 8 : 0;
    case 16:
      if (rgb && HasMasks(format, 0xF800, 0x07E0, 0x001F)) return 16;
      // Both layouts have a bit count of 16, so only the masks tell them apart: 0x7C00, 0x03E0,
      // 0x001F is 5-5-5 and counts as depth 15.
      if (rgb && HasMasks(format, 0x7C00, 0x03E0, 0x001F)) return 15;
      return 0;
    case 24:
    case 32: return rgb && HasMasks(format, 0xFF0000, 0xFF00, 0xFF) ? int(format.dwRGBBitCount) : 0;
    default: return 0;
  }
}

}  // namespace

HRESULT PixelDepthOf(const DDPIXELFORMAT& format, int& depth) {
  // Stays 0 on failure; the switch below only picks the log lines.
  depth = StandardDepth(format);
  if (depth != 0) return S_OK;
  switch (format.dwRGBBitCount) {
    case 8: Print("Error: = 256 color format does not support indexed palette\n"); break;
    case 16:
      Print("Error: = Non-standard HiColor pixel format\n");
      PrintMasks(format);
      break;
    case 24:
    case 32:
      Print(format.dwRGBBitCount == 24 ? "Error: = Non-standard 24 bit pixel format\n"
                                       : "Error: = Non-standard 32 bit pixel format\n");
      PrintMasks(format);
      break;
    default: Print("Error: = Unsupported pixel depth = %d\n", int(format.dwRGBBitCount)); break;
  }
  return Report(VIREO_E_PIXEL_FORMAT, kModule, __LINE__);
}

HRESULT IsHardwareOK(IDirectDraw* directDraw) {
  DDCAPS driver{}, emulation{};
  driver.dwSize = emulation.dwSize = sizeof(DDCAPS);
  if (HRESULT hr = directDraw->GetCaps(&driver, &emulation); FAILED(hr)) {
    Print("Error: = IsHardwareOK GetCaps()=0x%08x\n", unsigned(hr));
    return Report(hr, kModule, __LINE__);
  }
  Print("   Drivers_Certified  = %s\n", (driver.dwCaps2 & DDCAPS2_CERTIFIED) ? "Yes" : "No");
  // Ends the check before the emulation layer is considered; bank switching, below, only warns.
  if (driver.dwCaps & DDCAPS_NOHARDWARE) {
    Print("Error: = Video drivers do not support display hardware\n");
    return Report(VIREO_E_DRIVERS_UNSUPPORTED, kModule, __LINE__);
  }
  if (driver.dwCaps & DDCAPS_BANKSWITCHED) Print("   Warning: = Display card requires bank switching\n");
  HRESULT result = S_OK;
  if (!(driver.dwCaps & DDCAPS_BLT)) {
    Print("   Warning: = Display card does not support blitting\n");
    result = VIREO_W_DISPLAY_EMULATED;
  }
  if (!(driver.dwCaps & DDCAPS_BLTCOLORFILL)) {
    Print("   Warning: = Display card does not support color filling\n");
    result = VIREO_W_DISPLAY_EMULATED;
  }
  // Both emulation abilities are needed even if the card lacks just one: a card that blits but
  // cannot fill still fails with VIREO_E_NO_BLIT when the emulation cannot blit.
  if (result != S_OK) {
    // Play then leans on the emulation layer, which must do both.
    if (!(emulation.dwCaps & DDCAPS_BLT)) {
      Print("Error: = Display card HEL does not support blitting\n");
      return Report(VIREO_E_NO_BLIT, kModule, __LINE__);
    }
    if (!(emulation.dwCaps & DDCAPS_BLTCOLORFILL)) {
      Print("Error: = Display card HEL does not support color filling\n");
      return Report(VIREO_E_NO_COLOR_FILL, kModule, __LINE__);
    }
  }
  return Report(result, kModule, __LINE__);
}

HRESULT AvailableVideoMemory(IDirectDraw* directDraw, DWORD& bytes) {
  // Zeroed first, so a failing GetCaps leaves 0.
  bytes = 0;
  DDCAPS driver{};
  driver.dwSize = sizeof driver;
  if (HRESULT hr = directDraw->GetCaps(&driver, nullptr); FAILED(hr)) return Report(hr, kModule, __LINE__);
  bytes = driver.dwVidMemFree;
  return S_OK;
}

// For example, a driver total of 4,194,304 bytes with no extra gives 4,226,304 on Windows NT.
HRESULT TotalVideoMemory(IDirectDraw* directDraw, DWORD extraBytes, bool onWindowsNT, DWORD& bytes) {
  bytes = 0;
  DDCAPS driver{};
  driver.dwSize = sizeof driver;
  if (HRESULT hr = directDraw->GetCaps(&driver, nullptr); FAILED(hr)) return Report(hr, kModule, __LINE__);
  // Windows NT counts the visible screen and a little more as used.
  bytes = driver.dwVidMemTotal + extraBytes + (onWindowsNT ? 32000 : 0);
  return S_OK;
}

HRESULT GetDesktopMode(IDirectDraw* directDraw, DesktopMode& mode) {
  mode = DesktopMode{};
  // DirectDraw refuses to create a surface until a cooperative level is set; the normal level
  // needs no window.
  if (HRESULT hr = directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL); FAILED(hr)) return Report(hr, kModule, __LINE__);
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface* primary = nullptr;
  if (HRESULT hr = directDraw->CreateSurface(&desc, &primary, nullptr); FAILED(hr)) return Report(hr, kModule, __LINE__);
  DDSURFACEDESC facts{};
  facts.dwSize = sizeof facts;
  const HRESULT hr = primary->GetSurfaceDesc(&facts);
  // Released before the result is checked, so the failure path does not leak the primary surface.
  primary->Release();
  if (FAILED(hr)) return Report(hr, kModule, __LINE__);
  mode.width = facts.dwWidth;
  mode.height = facts.dwHeight;
  // A non-standard format is no error here: it reports its raw bit count.
  const int depth = StandardDepth(facts.ddpfPixelFormat);
  mode.depth = depth != 0 ? DWORD(depth) : facts.ddpfPixelFormat.dwRGBBitCount;
  DWORD frequency = 0;
  // Refresh is optional: a failed query leaves 0 and the call still succeeds.
  if (SUCCEEDED(directDraw->GetMonitorFrequency(&frequency))) mode.refresh = frequency;
  return S_OK;
}

HRESULT DirectDrawOfSurface(IDirectDrawSurface* surface, IDirectDraw** directDraw) {
  *directDraw = nullptr;
  // GetDDInterface exists only from IDirectDrawSurface2 on, so that interface is held just for the
  // one call.
  IDirectDrawSurface2* surface2 = nullptr;
  if (HRESULT hr = surface->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&surface2)); FAILED(hr))
    return Report(hr, kModule, __LINE__);
  void* object = nullptr;
  const HRESULT hr = surface2->GetDDInterface(&object);
  surface2->Release();
  if (FAILED(hr)) return Report(hr, kModule, __LINE__);
  *directDraw = static_cast<IDirectDraw*>(object);
  return S_OK;
}

}  // namespace vireo
