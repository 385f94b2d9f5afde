/*
 * Runs DirectDraw surface calls under one retry rule, so that a lost surface is restored and the
 * call tried again before a failure reaches the caller. Each wrapper packs its call in a lambda
 * and hands it to CallRestoring with the surfaces involved; the lambda captures by reference,
 * which holds because it runs before the wrapper returns. The locking helpers and the colour fill
 * are built on the wrappers and so share the rule.
 */
#include "display/surface_calls.h"

namespace vireo {
namespace {

// Null is allowed because a colour fill has no source and single-surface calls leave the second
// one null. Restore's own result is dropped: if it failed, the repeated call answers for it.
// Restore brings back the memory, not the old pixels.
void RestoreIfLost(IDirectDrawSurface* surface) {
  if (surface && surface->IsLost() == DDERR_SURFACELOST) surface->Restore();
}

template <class Call>
HRESULT CallRestoring(Call call, IDirectDrawSurface* first, IDirectDrawSurface* second = nullptr) {
  const HRESULT hr = call();
  if (hr != DDERR_SURFACELOST) return hr;
  RestoreIfLost(first);
  RestoreIfLost(second);
  // There is no loop: a surface lost again by now is reported to the caller.
  return call();
}

}  // namespace

HRESULT SafeBlt(IDirectDrawSurface* destination, RECT* destinationRect, IDirectDrawSurface* source,
                RECT* sourceRect, DWORD flags, DDBLTFX* fx) {
  // DirectDraw checks dwSize, so even an otherwise empty record has to carry it.
  DDBLTFX zeroed{};
  zeroed.dwSize = sizeof zeroed;
  DDBLTFX* effects = fx ? fx : &zeroed;
  return CallRestoring([&] { return destination->Blt(destinationRect, source, sourceRect, flags, effects); },
                       destination, source);
}

HRESULT SafeBltFast(IDirectDrawSurface* destination, DWORD x, DWORD y, IDirectDrawSurface* source, RECT* sourceRect,
                    DWORD flags) {
  return CallRestoring([&] { return destination->BltFast(x, y, source, sourceRect, flags); }, destination, source);
}

HRESULT SafeFlip(IDirectDrawSurface* surface, IDirectDrawSurface* target, DWORD flags) {
  return CallRestoring([&] { return surface->Flip(target, flags); }, surface);
}

HRESULT SafeGetAttachedSurface(IDirectDrawSurface* surface, DDSCAPS* caps, IDirectDrawSurface** attached) {
  return CallRestoring([&] { return surface->GetAttachedSurface(caps, attached); }, surface);
}

HRESULT SafeGetBltStatus(IDirectDrawSurface* surface, DWORD flags) {
  return CallRestoring([&] { return surface->GetBltStatus(flags); }, surface);
}

HRESULT SafeGetFlipStatus(IDirectDrawSurface* surface, DWORD flags) {
  return CallRestoring([&] { return surface->GetFlipStatus(flags); }, surface);
}

HRESULT SafeLock(IDirectDrawSurface* surface, RECT* rect, DDSURFACEDESC* desc, DWORD flags) {
  DDSURFACEDESC zeroed{};
  zeroed.dwSize = sizeof zeroed;
  DDSURFACEDESC* description = desc ? desc : &zeroed;
  return CallRestoring([&] { return surface->Lock(rect, description, flags, nullptr); }, surface);
}

HRESULT SafeUnlock(IDirectDrawSurface* surface, void* area) {
  return CallRestoring([&] { return surface->Unlock(area); }, surface);
}

HRESULT SafeSetPalette(IDirectDrawSurface* surface, IDirectDrawPalette* palette) {
  return CallRestoring([&] { return surface->SetPalette(palette); }, surface);
}

HRESULT LockSurface(IDirectDrawSurface* surface, SurfaceMemory& out, DWORD flags) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  // On failure `out` keeps its old values and no lock is held, so there is nothing to unlock.
  if (HRESULT hr = SafeLock(surface, nullptr, &desc, flags); hr < 0) return hr;
  out.memory = static_cast<std::uint8_t*>(desc.lpSurface);
  out.pitch = desc.lPitch;
  out.width = int(desc.dwWidth);
  out.height = int(desc.dwHeight);
  return DD_OK;
}

HRESULT SurfaceMemoryOf(IDirectDrawSurface* surface, SurfaceMemory& out) {
  if (HRESULT hr = LockSurface(surface, out, DDLOCK_WAIT | DDLOCK_READONLY); hr < 0) return hr;
  // `out` is already filled here, even when the unlock fails.
  return SafeUnlock(surface, nullptr);
}

HRESULT SafeColourFill(IDirectDrawSurface* destination, RECT area, DWORD pixel) {
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = pixel;
  return SafeBlt(destination, &area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

}  // namespace vireo
