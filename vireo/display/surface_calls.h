#pragma once
// Thin DirectDraw calls that survive lost surfaces: the call is made; when it answers that a
// surface is lost, every surface involved that reports itself lost is restored and the call is
// made once more. They report nothing: their callers decide what a result means.

#include <cstddef>
#include <cstdint>

#include "win/ddraw.h"

namespace vireo {

// `fx` null passes a zeroed effects record.
HRESULT SafeBlt(IDirectDrawSurface* destination, RECT* destinationRect, IDirectDrawSurface* source,
                RECT* sourceRect, DWORD flags, DDBLTFX* fx);
HRESULT SafeBltFast(IDirectDrawSurface* destination, DWORD x, DWORD y, IDirectDrawSurface* source, RECT* sourceRect,
                    DWORD flags);
HRESULT SafeFlip(IDirectDrawSurface* surface, IDirectDrawSurface* target, DWORD flags);
HRESULT SafeGetAttachedSurface(IDirectDrawSurface* surface, DDSCAPS* caps, IDirectDrawSurface** attached);
HRESULT SafeGetBltStatus(IDirectDrawSurface* surface, DWORD flags);
HRESULT SafeGetFlipStatus(IDirectDrawSurface* surface, DWORD flags);
// `desc` null passes a zeroed description.
HRESULT SafeLock(IDirectDrawSurface* surface, RECT* rect, DDSURFACEDESC* desc, DWORD flags);
HRESULT SafeUnlock(IDirectDrawSurface* surface, void* area);
HRESULT SafeSetPalette(IDirectDrawSurface* surface, IDirectDrawPalette* palette);

// Where a surface's pixels lie.
struct SurfaceMemory {
  std::uint8_t* memory = nullptr;
  std::ptrdiff_t pitch = 0;
  int width = 0;
  int height = 0;
};
// Locks the whole surface (waiting) and says where its pixels lie; SafeUnlock(surface, nullptr)
// ends the lock.
HRESULT LockSurface(IDirectDrawSurface* surface, SurfaceMemory& out, DWORD flags = DDLOCK_WAIT);
// Where the pixels lie, learned by a lock that is ended at once (the memory stays where it is).
HRESULT SurfaceMemoryOf(IDirectDrawSurface* surface, SurfaceMemory& out);
// Fills a rectangle with one pixel value, waiting for the blitter to take it.
HRESULT SafeColourFill(IDirectDrawSurface* destination, RECT area, DWORD pixel);

}  // namespace vireo
