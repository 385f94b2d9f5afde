#pragma once
// The effect player's and the palette fade's copies and waits: for the blitter, and for a flip
// made at the next vertical blank, each bounded in time. (The play commands' waits follow the
// display's measured tolerances instead, display/flip_wait.h.)

#include "win/ddraw.h"

namespace vireo::dd {

// Waits until the surface's blits have finished (half a second at most).
HRESULT WaitForBlits(IDirectDrawSurface* surface);
// Flips at the next vertical blank and waits until the flip is done (a third of a second at most).
HRESULT FlipAndWait(IDirectDrawSurface* primary);
// Copies `source` to the top left of `destination`, at most 640x480, and waits for the blit.
HRESULT CopyPicture(IDirectDrawSurface* destination, IDirectDrawSurface* source);
// A new 640x480 system-memory surface holding a copy of `primary`.
HRESULT CopyOfScreen(IDirectDraw* directDraw, IDirectDrawSurface* primary, IDirectDrawSurface** out);

}  // namespace vireo::dd
