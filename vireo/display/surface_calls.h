#pragma once
// Thin DirectDraw calls that survive lost surfaces: the call is made; when it answers that a
// surface is lost, every surface involved that reports itself lost is restored and the call is
// made once more. They report nothing: their callers decide what a result means.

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

}  // namespace vireo
