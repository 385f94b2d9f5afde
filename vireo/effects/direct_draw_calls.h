#pragma once
// The DirectDraw calls the effect player makes. A surface that reports itself lost is restored
// once and the call made again; waits for the blitter and the flip are bounded in time.

#include <cstdint>

#include "win/ddraw.h"

namespace vireo::dd {

struct SurfaceMemory {
  std::uint8_t* memory = nullptr;
  std::ptrdiff_t pitch = 0;
  int width = 0;
  int height = 0;
};

HRESULT Lock(IDirectDrawSurface* surface, SurfaceMemory& out);
HRESULT Unlock(IDirectDrawSurface* surface);
// Address, pitch and size of a surface: locked, read and unlocked again.
HRESULT Facts(IDirectDrawSurface* surface, SurfaceMemory& out);
HRESULT BltFast(IDirectDrawSurface* destination, DWORD x, DWORD y, IDirectDrawSurface* source, RECT area);
HRESULT ColourFill(IDirectDrawSurface* destination, RECT area, DWORD pixel);
// Waits until the surface's blits have finished (half a second at most).
HRESULT WaitForBlits(IDirectDrawSurface* surface);
// Copies `source` to the top left of `destination`, at most 640x480, and waits for the blit.
HRESULT CopyPicture(IDirectDrawSurface* destination, IDirectDrawSurface* source);
// A new 640x480 system-memory surface holding a copy of `primary`.
HRESULT CopyOfScreen(IDirectDraw* directDraw, IDirectDrawSurface* primary, IDirectDrawSurface** out);
// Flips at the next vertical blank and waits until the flip is done (a third of a second at most).
HRESULT FlipAndWait(IDirectDrawSurface* primary);

}  // namespace vireo::dd
