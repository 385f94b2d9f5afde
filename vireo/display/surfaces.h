#pragma once
// The surfaces the engine plays on: the flippable primary with its back buffer, 640 x 480 work
// buffers in video or system memory, clearing and copying, and the slot arrays that hold them.

#include <cstddef>
#include <cstdint>
#include <span>

#include "win/ddraw.h"

namespace vireo {

inline constexpr DWORD kPlayWidth = 640;
inline constexpr DWORD kPlayHeight = 480;

struct SurfaceFacts {
  std::uint8_t* memory = nullptr;
  LONG pitch = 0;
  DWORD width = 0;
  DWORD height = 0;
};
// Locks (waiting), reads the description and unlocks.
HRESULT GetSurfaceFacts(IDirectDrawSurface* surface, SurfaceFacts& facts);
// The pixel depth of a surface (8, 15, 16, 24 or 32).
HRESULT SurfaceDepth(IDirectDrawSurface* surface, int& depth);

// A flippable complex primary in video memory with one back buffer, cleared to 0.
HRESULT CreatePrimarySurface(IDirectDraw* directDraw, IDirectDrawSurface** primary);
HRESULT GetBackBuffer(IDirectDrawSurface* primary, IDirectDrawSurface** back);
// `buffers` 640 x 480 surfaces in video memory (or system memory); on failure every buffer made
// so far is released and the slots are empty.
HRESULT CreateVideoBuffers(IDirectDraw* directDraw, std::span<IDirectDrawSurface*> buffers, bool systemMemory);
HRESULT CreateSystemSurface(IDirectDraw* directDraw, IDirectDrawSurface** surface);
// A system surface cleared to a colour 0x00RRGGBB (or 0x00BBGGRR) at a depth.
HRESULT CreateColourSurface(IDirectDraw* directDraw, std::uint32_t rgb, int depth, IDirectDrawSurface** surface);
HRESULT CreateColourSurfaceBgr(IDirectDraw* directDraw, std::uint32_t bgr, int depth, IDirectDrawSurface** surface);

// Fills the whole surface with one pixel value and waits for the blit.
HRESULT ClearSurface(IDirectDrawSurface* surface, DWORD pixel);
HRESULT ClearToBlack(IDirectDrawSurface* surface);
// min(width, 640) x min(height, 480) of `picture` to the top left of `back`.
HRESULT BlitToBackBuffer(IDirectDrawSurface* picture, IDirectDrawSurface* back);
// The full 640 x 480.
HRESULT CopySurface(IDirectDrawSurface* source, IDirectDrawSurface* destination);
// A new system surface holding a copy of the primary surface.
HRESULT Display2Surface(IDirectDraw* directDraw, IDirectDrawSurface* primary, IDirectDrawSurface** copy);

// The 1-based index of the first empty slot, else 0xE8100026.
HRESULT FindFreeSlot(std::span<IDirectDrawSurface* const> slots, int& index);
// Releases every held interface and empties its slot.
template <class Interface>
void ReleaseAll(std::span<Interface*> slots) {
  for (Interface*& slot : slots) {
    if (slot) slot->Release();
    slot = nullptr;
  }
}

}  // namespace vireo
