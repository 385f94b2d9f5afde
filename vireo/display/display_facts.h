#pragma once
// What the engine learns about the display: the pixel depth of a format, whether the card (or its
// emulation) can do what play needs, video memory, the desktop's mode and the DirectDraw object
// behind a surface.

#include <cstdint>

#include "win/ddraw.h"

namespace vireo {

// 8, 15, 16, 24 or 32 for the formats the engine knows; 0xE810000D (with the log lines) else.
HRESULT PixelDepthOf(const DDPIXELFORMAT& format, int& depth);

// 0 when the card blits and fills; 0x6810003B when only its emulation does; 0xE8100005,
// 0xE8100007 or 0xE8100008 when play cannot work.
HRESULT IsHardwareOK(IDirectDraw* directDraw);

HRESULT AvailableVideoMemory(IDirectDraw* directDraw, DWORD& bytes);
// The driver's total plus `extraBytes` and, on Windows NT, 32000 more.
HRESULT TotalVideoMemory(IDirectDraw* directDraw, DWORD extraBytes, bool onWindowsNT, DWORD& bytes);

struct DesktopMode {
  DWORD width = 0;
  DWORD height = 0;
  DWORD depth = 0;    // a non-standard RGB format gives its raw bit count
  DWORD refresh = 0;  // 0 when unknown
};
HRESULT GetDesktopMode(IDirectDraw* directDraw, DesktopMode& mode);

// The DirectDraw object behind a surface, with a reference the caller releases.
HRESULT DirectDrawOfSurface(IDirectDrawSurface* surface, IDirectDraw** directDraw);

}  // namespace vireo
