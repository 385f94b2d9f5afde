// The later surface interfaces of a surface: the second and third (one view, the third extends
// the second) and the fourth. Each view belongs to its surface and counts references with it.
#pragma once

#include "win/ddraw.h"

namespace norv::ddraw {

class Surface;

class SurfaceView3 final : public IDirectDrawSurface3 {
 public:
  explicit SurfaceView3(Surface& owner) : owner_(owner) {}
  Surface& surface() const { return owner_; }
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT AddAttachedSurface(IDirectDrawSurface2* surface) override;
  HRESULT AddOverlayDirtyRect(LPRECT rect) override;
  HRESULT Blt(LPRECT dest_rect, IDirectDrawSurface2* source, LPRECT source_rect, DWORD flags, LPDDBLTFX fx) override;
  HRESULT BltBatch(void* batch, DWORD count, DWORD flags) override;
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface2* source, LPRECT source_rect, DWORD flags) override;
  HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface2* surface) override;
  HRESULT EnumAttachedSurfaces(LPVOID context, void* callback) override;
  HRESULT EnumOverlayZOrders(DWORD flags, LPVOID context, void* callback) override;
  HRESULT Flip(IDirectDrawSurface2* target, DWORD flags) override;
  HRESULT GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface2** surface) override;
  HRESULT GetBltStatus(DWORD flags) override;
  HRESULT GetCaps(LPDDSCAPS caps) override;
  HRESULT GetClipper(IDirectDrawClipper** clipper) override;
  HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key) override;
  HRESULT GetDC(HDC* dc) override;
  HRESULT GetFlipStatus(DWORD flags) override;
  HRESULT GetOverlayPosition(LPLONG x, LPLONG y) override;
  HRESULT GetPalette(IDirectDrawPalette** palette) override;
  HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
  HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) override;
  HRESULT Initialize(IDirectDraw* ddraw, LPDDSURFACEDESC desc) override;
  HRESULT IsLost() override;
  HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
  HRESULT ReleaseDC(HDC dc) override;
  HRESULT Restore() override;
  HRESULT SetClipper(IDirectDrawClipper* clipper) override;
  HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override;
  HRESULT SetOverlayPosition(LONG x, LONG y) override;
  HRESULT SetPalette(IDirectDrawPalette* palette) override;
  HRESULT Unlock(LPVOID memory) override;
  HRESULT UpdateOverlay(LPRECT source_rect, IDirectDrawSurface2* dest, LPRECT dest_rect, DWORD flags,
                        void* fx) override;
  HRESULT UpdateOverlayDisplay(DWORD flags) override;
  HRESULT UpdateOverlayZOrder(DWORD flags, IDirectDrawSurface2* reference) override;
  HRESULT GetDDInterface(LPVOID* ddraw) override;
  HRESULT PageLock(DWORD flags) override;
  HRESULT PageUnlock(DWORD flags) override;
  HRESULT SetSurfaceDesc(LPDDSURFACEDESC desc, DWORD flags) override;

 private:
  Surface& owner_;
};

class SurfaceView4 final : public IDirectDrawSurface4 {
 public:
  explicit SurfaceView4(Surface& owner) : owner_(owner) {}
  Surface& surface() const { return owner_; }
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT AddAttachedSurface(IDirectDrawSurface4* surface) override;
  HRESULT AddOverlayDirtyRect(LPRECT rect) override;
  HRESULT Blt(LPRECT dest_rect, IDirectDrawSurface4* source, LPRECT source_rect, DWORD flags, LPDDBLTFX fx) override;
  HRESULT BltBatch(void* batch, DWORD count, DWORD flags) override;
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface4* source, LPRECT source_rect, DWORD flags) override;
  HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface4* surface) override;
  HRESULT EnumAttachedSurfaces(LPVOID context, void* callback) override;
  HRESULT EnumOverlayZOrders(DWORD flags, LPVOID context, void* callback) override;
  HRESULT Flip(IDirectDrawSurface4* target, DWORD flags) override;
  HRESULT GetAttachedSurface(LPDDSCAPS2 caps, IDirectDrawSurface4** surface) override;
  HRESULT GetBltStatus(DWORD flags) override;
  HRESULT GetCaps(LPDDSCAPS2 caps) override;
  HRESULT GetClipper(IDirectDrawClipper** clipper) override;
  HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key) override;
  HRESULT GetDC(HDC* dc) override;
  HRESULT GetFlipStatus(DWORD flags) override;
  HRESULT GetOverlayPosition(LPLONG x, LPLONG y) override;
  HRESULT GetPalette(IDirectDrawPalette** palette) override;
  HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
  HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) override;
  HRESULT Initialize(IUnknown* ddraw, LPDDSURFACEDESC2 desc) override;
  HRESULT IsLost() override;
  HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) override;
  HRESULT ReleaseDC(HDC dc) override;
  HRESULT Restore() override;
  HRESULT SetClipper(IDirectDrawClipper* clipper) override;
  HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override;
  HRESULT SetOverlayPosition(LONG x, LONG y) override;
  HRESULT SetPalette(IDirectDrawPalette* palette) override;
  HRESULT Unlock(LPRECT rect) override;
  HRESULT UpdateOverlay(LPRECT source_rect, IDirectDrawSurface4* dest, LPRECT dest_rect, DWORD flags,
                        void* fx) override;
  HRESULT UpdateOverlayDisplay(DWORD flags) override;
  HRESULT UpdateOverlayZOrder(DWORD flags, IDirectDrawSurface4* reference) override;
  HRESULT GetDDInterface(LPVOID* ddraw) override;
  HRESULT PageLock(DWORD flags) override;
  HRESULT PageUnlock(DWORD flags) override;
  HRESULT SetSurfaceDesc(LPDDSURFACEDESC2 desc, DWORD flags) override;
  HRESULT SetPrivateData(REFGUID tag, LPVOID data, DWORD size, DWORD flags) override;
  HRESULT GetPrivateData(REFGUID tag, LPVOID data, LPDWORD size) override;
  HRESULT FreePrivateData(REFGUID tag) override;
  HRESULT GetUniquenessValue(LPDWORD value) override;
  HRESULT ChangeUniquenessValue() override;

 private:
  Surface& owner_;
};

}  // namespace norv::ddraw
