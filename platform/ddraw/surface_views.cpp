#include "ddraw/surface_views.h"

#include <cstring>

#include "ddraw/surface.h"

namespace norv::ddraw {
namespace {

IDirectDrawSurface* base(IDirectDrawSurface2* view) {
  return view ? &static_cast<SurfaceView3*>(view)->surface() : nullptr;
}
IDirectDrawSurface* base(IDirectDrawSurface4* view) {
  return view ? &static_cast<SurfaceView4*>(view)->surface() : nullptr;
}

// The longer description holds the shorter one's fields at the same places, then longer caps.
void widen(const DDSURFACEDESC& from, DDSURFACEDESC2* to) {
  std::memset(to, 0, sizeof(DDSURFACEDESC2));
  std::memcpy(to, &from, offsetof(DDSURFACEDESC, ddsCaps));
  to->dwSize = sizeof(DDSURFACEDESC2);
  to->ddsCaps.dwCaps = from.ddsCaps.dwCaps;
}

DDSURFACEDESC narrow_request(const DDSURFACEDESC2* desc) {
  DDSURFACEDESC shorter{};
  shorter.dwSize = desc && desc->dwSize == sizeof(DDSURFACEDESC2) ? sizeof(DDSURFACEDESC) : 0;
  return shorter;
}

}  // namespace

// ---- Second and third ----

HRESULT SurfaceView3::QueryInterface(REFIID riid, void** ppv) { return owner_.QueryInterface(riid, ppv); }
ULONG SurfaceView3::AddRef() { return owner_.AddRef(); }
ULONG SurfaceView3::Release() { return owner_.Release(); }
HRESULT SurfaceView3::AddAttachedSurface(IDirectDrawSurface2* s) { return owner_.AddAttachedSurface(base(s)); }
HRESULT SurfaceView3::AddOverlayDirtyRect(LPRECT rect) { return owner_.AddOverlayDirtyRect(rect); }
HRESULT SurfaceView3::Blt(LPRECT d, IDirectDrawSurface2* s, LPRECT r, DWORD flags, LPDDBLTFX fx) {
  return owner_.Blt(d, base(s), r, flags, fx);
}
HRESULT SurfaceView3::BltBatch(void* batch, DWORD count, DWORD flags) { return owner_.BltBatch(batch, count, flags); }
HRESULT SurfaceView3::BltFast(DWORD x, DWORD y, IDirectDrawSurface2* s, LPRECT r, DWORD flags) {
  return owner_.BltFast(x, y, base(s), r, flags);
}
HRESULT SurfaceView3::DeleteAttachedSurface(DWORD flags, IDirectDrawSurface2* s) {
  return owner_.DeleteAttachedSurface(flags, base(s));
}
HRESULT SurfaceView3::EnumAttachedSurfaces(LPVOID, void*) { return DDERR_UNSUPPORTED; }
HRESULT SurfaceView3::EnumOverlayZOrders(DWORD, LPVOID, void*) { return DDERR_UNSUPPORTED; }
HRESULT SurfaceView3::Flip(IDirectDrawSurface2* target, DWORD flags) { return owner_.Flip(base(target), flags); }
HRESULT SurfaceView3::GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface2** surface) {
  if (!surface) return DDERR_INVALIDPARAMS;
  IDirectDrawSurface* found = nullptr;
  HRESULT hr = owner_.GetAttachedSurface(caps, &found);
  *surface = found ? static_cast<Surface*>(found)->view3() : nullptr;
  return hr;
}
HRESULT SurfaceView3::GetBltStatus(DWORD flags) { return owner_.GetBltStatus(flags); }
HRESULT SurfaceView3::GetCaps(LPDDSCAPS caps) { return owner_.GetCaps(caps); }
HRESULT SurfaceView3::GetClipper(IDirectDrawClipper** clipper) { return owner_.GetClipper(clipper); }
HRESULT SurfaceView3::GetColorKey(DWORD flags, DDCOLORKEY* key) { return owner_.GetColorKey(flags, key); }
HRESULT SurfaceView3::GetDC(HDC* dc) { return owner_.GetDC(dc); }
HRESULT SurfaceView3::GetFlipStatus(DWORD flags) { return owner_.GetFlipStatus(flags); }
HRESULT SurfaceView3::GetOverlayPosition(LPLONG x, LPLONG y) { return owner_.GetOverlayPosition(x, y); }
HRESULT SurfaceView3::GetPalette(IDirectDrawPalette** palette) { return owner_.GetPalette(palette); }
HRESULT SurfaceView3::GetPixelFormat(LPDDPIXELFORMAT format) { return owner_.GetPixelFormat(format); }
HRESULT SurfaceView3::GetSurfaceDesc(LPDDSURFACEDESC desc) { return owner_.GetSurfaceDesc(desc); }
HRESULT SurfaceView3::Initialize(IDirectDraw* ddraw, LPDDSURFACEDESC desc) { return owner_.Initialize(ddraw, desc); }
HRESULT SurfaceView3::IsLost() { return owner_.IsLost(); }
HRESULT SurfaceView3::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) {
  return owner_.Lock(rect, desc, flags, event);
}
HRESULT SurfaceView3::ReleaseDC(HDC dc) { return owner_.ReleaseDC(dc); }
HRESULT SurfaceView3::Restore() { return owner_.Restore(); }
HRESULT SurfaceView3::SetClipper(IDirectDrawClipper* clipper) { return owner_.SetClipper(clipper); }
HRESULT SurfaceView3::SetColorKey(DWORD flags, DDCOLORKEY* key) { return owner_.SetColorKey(flags, key); }
HRESULT SurfaceView3::SetOverlayPosition(LONG x, LONG y) { return owner_.SetOverlayPosition(x, y); }
HRESULT SurfaceView3::SetPalette(IDirectDrawPalette* palette) { return owner_.SetPalette(palette); }
HRESULT SurfaceView3::Unlock(LPVOID memory) { return owner_.Unlock(memory); }
HRESULT SurfaceView3::UpdateOverlay(LPRECT, IDirectDrawSurface2*, LPRECT, DWORD, void*) { return DDERR_UNSUPPORTED; }
HRESULT SurfaceView3::UpdateOverlayDisplay(DWORD flags) { return owner_.UpdateOverlayDisplay(flags); }
HRESULT SurfaceView3::UpdateOverlayZOrder(DWORD, IDirectDrawSurface2*) { return DDERR_UNSUPPORTED; }
HRESULT SurfaceView3::GetDDInterface(LPVOID* ddraw) { return owner_.get_ddraw(ddraw); }
// Surface memory never moves: page locks have nothing to do.
HRESULT SurfaceView3::PageLock(DWORD) { return DD_OK; }
HRESULT SurfaceView3::PageUnlock(DWORD) { return DD_OK; }
HRESULT SurfaceView3::SetSurfaceDesc(LPDDSURFACEDESC, DWORD) { return DDERR_UNSUPPORTED; }

// ---- Fourth ----

HRESULT SurfaceView4::QueryInterface(REFIID riid, void** ppv) { return owner_.QueryInterface(riid, ppv); }
ULONG SurfaceView4::AddRef() { return owner_.AddRef(); }
ULONG SurfaceView4::Release() { return owner_.Release(); }
HRESULT SurfaceView4::AddAttachedSurface(IDirectDrawSurface4* s) { return owner_.AddAttachedSurface(base(s)); }
HRESULT SurfaceView4::AddOverlayDirtyRect(LPRECT rect) { return owner_.AddOverlayDirtyRect(rect); }
HRESULT SurfaceView4::Blt(LPRECT d, IDirectDrawSurface4* s, LPRECT r, DWORD flags, LPDDBLTFX fx) {
  return owner_.Blt(d, base(s), r, flags, fx);
}
HRESULT SurfaceView4::BltBatch(void* batch, DWORD count, DWORD flags) { return owner_.BltBatch(batch, count, flags); }
HRESULT SurfaceView4::BltFast(DWORD x, DWORD y, IDirectDrawSurface4* s, LPRECT r, DWORD flags) {
  return owner_.BltFast(x, y, base(s), r, flags);
}
HRESULT SurfaceView4::DeleteAttachedSurface(DWORD flags, IDirectDrawSurface4* s) {
  return owner_.DeleteAttachedSurface(flags, base(s));
}
HRESULT SurfaceView4::EnumAttachedSurfaces(LPVOID, void*) { return DDERR_UNSUPPORTED; }
HRESULT SurfaceView4::EnumOverlayZOrders(DWORD, LPVOID, void*) { return DDERR_UNSUPPORTED; }
HRESULT SurfaceView4::Flip(IDirectDrawSurface4* target, DWORD flags) { return owner_.Flip(base(target), flags); }
HRESULT SurfaceView4::GetAttachedSurface(LPDDSCAPS2 caps, IDirectDrawSurface4** surface) {
  if (!caps || !surface) return DDERR_INVALIDPARAMS;
  DDSCAPS shorter{caps->dwCaps};
  IDirectDrawSurface* found = nullptr;
  HRESULT hr = owner_.GetAttachedSurface(&shorter, &found);
  *surface = found ? static_cast<Surface*>(found)->view4() : nullptr;
  return hr;
}
HRESULT SurfaceView4::GetBltStatus(DWORD flags) { return owner_.GetBltStatus(flags); }
HRESULT SurfaceView4::GetCaps(LPDDSCAPS2 caps) {
  if (!caps) return DDERR_INVALIDPARAMS;
  DDSCAPS shorter{};
  HRESULT hr = owner_.GetCaps(&shorter);
  *caps = DDSCAPS2{shorter.dwCaps, 0, 0, 0};
  return hr;
}
HRESULT SurfaceView4::GetClipper(IDirectDrawClipper** clipper) { return owner_.GetClipper(clipper); }
HRESULT SurfaceView4::GetColorKey(DWORD flags, DDCOLORKEY* key) { return owner_.GetColorKey(flags, key); }
HRESULT SurfaceView4::GetDC(HDC* dc) { return owner_.GetDC(dc); }
HRESULT SurfaceView4::GetFlipStatus(DWORD flags) { return owner_.GetFlipStatus(flags); }
HRESULT SurfaceView4::GetOverlayPosition(LPLONG x, LPLONG y) { return owner_.GetOverlayPosition(x, y); }
HRESULT SurfaceView4::GetPalette(IDirectDrawPalette** palette) { return owner_.GetPalette(palette); }
HRESULT SurfaceView4::GetPixelFormat(LPDDPIXELFORMAT format) { return owner_.GetPixelFormat(format); }
HRESULT SurfaceView4::GetSurfaceDesc(LPDDSURFACEDESC2 desc) {
  DDSURFACEDESC shorter = narrow_request(desc);
  HRESULT hr = owner_.GetSurfaceDesc(&shorter);
  if (hr == DD_OK) widen(shorter, desc);
  return hr;
}
HRESULT SurfaceView4::Initialize(IUnknown*, LPDDSURFACEDESC2) { return DDERR_UNSUPPORTED; }
HRESULT SurfaceView4::IsLost() { return owner_.IsLost(); }
HRESULT SurfaceView4::Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) {
  DDSURFACEDESC shorter = narrow_request(desc);
  HRESULT hr = owner_.Lock(rect, &shorter, flags, event);
  if (hr == DD_OK) widen(shorter, desc);
  return hr;
}
HRESULT SurfaceView4::ReleaseDC(HDC dc) { return owner_.ReleaseDC(dc); }
HRESULT SurfaceView4::Restore() { return owner_.Restore(); }
HRESULT SurfaceView4::SetClipper(IDirectDrawClipper* clipper) { return owner_.SetClipper(clipper); }
HRESULT SurfaceView4::SetColorKey(DWORD flags, DDCOLORKEY* key) { return owner_.SetColorKey(flags, key); }
HRESULT SurfaceView4::SetOverlayPosition(LONG x, LONG y) { return owner_.SetOverlayPosition(x, y); }
HRESULT SurfaceView4::SetPalette(IDirectDrawPalette* palette) { return owner_.SetPalette(palette); }
HRESULT SurfaceView4::Unlock(LPRECT) { return owner_.Unlock(nullptr); }
HRESULT SurfaceView4::UpdateOverlay(LPRECT, IDirectDrawSurface4*, LPRECT, DWORD, void*) { return DDERR_UNSUPPORTED; }
HRESULT SurfaceView4::UpdateOverlayDisplay(DWORD flags) { return owner_.UpdateOverlayDisplay(flags); }
HRESULT SurfaceView4::UpdateOverlayZOrder(DWORD, IDirectDrawSurface4*) { return DDERR_UNSUPPORTED; }
HRESULT SurfaceView4::GetDDInterface(LPVOID* ddraw) { return owner_.get_ddraw(ddraw); }
HRESULT SurfaceView4::PageLock(DWORD) { return DD_OK; }
HRESULT SurfaceView4::PageUnlock(DWORD) { return DD_OK; }
HRESULT SurfaceView4::SetSurfaceDesc(LPDDSURFACEDESC2, DWORD) { return DDERR_UNSUPPORTED; }
HRESULT SurfaceView4::SetPrivateData(REFGUID, LPVOID, DWORD, DWORD) { return DDERR_UNSUPPORTED; }
HRESULT SurfaceView4::GetPrivateData(REFGUID, LPVOID, LPDWORD) { return DDERR_NOTFOUND; }
HRESULT SurfaceView4::FreePrivateData(REFGUID) { return DDERR_NOTFOUND; }
HRESULT SurfaceView4::GetUniquenessValue(LPDWORD value) {
  if (!value) return DDERR_INVALIDPARAMS;
  *value = 0;
  return DD_OK;
}
HRESULT SurfaceView4::ChangeUniquenessValue() { return DD_OK; }

}  // namespace norv::ddraw
