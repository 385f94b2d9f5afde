// The later surface interfaces of a surface: the second and third (one view, the third extends
// the second) and the fourth. Each view belongs to its surface, counts references with it and
// forwards every slot to it, converting the fourth interface's longer caps and descriptions.
#pragma once

#include "win/ddraw.h"

namespace norv::ddraw {

// A declaration is enough for the reference kept here. Surface holds its views by value and
// includes this header, so including surface.h back would make a cycle.
class Surface;

// One set of slots for several versions: Interface is the COM interface implemented, and Types
// names the argument types in which the versions differ. Each signature must match its slot
// exactly, or override stops the build.
template <class Interface, class Types>
class SurfaceView : public Interface {
 public:
  using Other = typename Types::Surface;
  using Caps = typename Types::Caps;
  using Desc = typename Types::Desc;

  // Only stores the reference, so a Surface can pass itself while its later members are still
  // unbuilt.
  explicit SurfaceView(Surface& owner) : owner_(owner) {}
  Surface& surface() const { return owner_; }

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT AddAttachedSurface(Other* surface) override;
  HRESULT AddOverlayDirtyRect(LPRECT rect) override;
  HRESULT Blt(LPRECT dest_rect, Other* source, LPRECT source_rect, DWORD flags, LPDDBLTFX fx) override;
  HRESULT BltBatch(void* batch, DWORD count, DWORD flags) override;
  HRESULT BltFast(DWORD x, DWORD y, Other* source, LPRECT source_rect, DWORD flags) override;
  HRESULT DeleteAttachedSurface(DWORD flags, Other* surface) override;
  HRESULT EnumAttachedSurfaces(LPVOID context, typename Types::EnumCallback callback) override;
  HRESULT EnumOverlayZOrders(DWORD flags, LPVOID context, typename Types::EnumCallback callback) override;
  HRESULT Flip(Other* target, DWORD flags) override;
  HRESULT GetAttachedSurface(Caps* caps, Other** surface) override;
  HRESULT GetBltStatus(DWORD flags) override;
  HRESULT GetCaps(Caps* caps) override;
  HRESULT GetClipper(IDirectDrawClipper** clipper) override;
  HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key) override;
  HRESULT GetDC(HDC* dc) override;
  HRESULT GetFlipStatus(DWORD flags) override;
  HRESULT GetOverlayPosition(LPLONG x, LPLONG y) override;
  HRESULT GetPalette(IDirectDrawPalette** palette) override;
  HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
  HRESULT GetSurfaceDesc(Desc* desc) override;
  HRESULT Initialize(typename Types::InitializeOwner* ddraw, Desc* desc) override;
  HRESULT IsLost() override;
  HRESULT Lock(LPRECT rect, Desc* desc, DWORD flags, HANDLE event) override;
  HRESULT ReleaseDC(HDC dc) override;
  HRESULT Restore() override;
  HRESULT SetClipper(IDirectDrawClipper* clipper) override;
  HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override;
  HRESULT SetOverlayPosition(LONG x, LONG y) override;
  HRESULT SetPalette(IDirectDrawPalette* palette) override;
  HRESULT Unlock(typename Types::UnlockArea area) override;
  HRESULT UpdateOverlay(LPRECT source_rect, Other* dest, LPRECT dest_rect, DWORD flags, void* fx) override;
  HRESULT UpdateOverlayDisplay(DWORD flags) override;
  HRESULT UpdateOverlayZOrder(DWORD flags, Other* reference) override;
  // The slots from here on are absent from the first interface.
  HRESULT GetDDInterface(LPVOID* ddraw) override;
  HRESULT PageLock(DWORD flags) override;
  HRESULT PageUnlock(DWORD flags) override;
  HRESULT SetSurfaceDesc(Desc* desc, DWORD flags) override;

 protected:
  // Protected and not virtual, because a view is a member of its surface and ends with it; nobody
  // may delete one through a SurfaceView pointer.
  ~SurfaceView() = default;

 private:
  Surface& owner_;
};

// A class rather than an alias, since the base's protected destructor would keep Surface from
// holding the base as a member.
class SurfaceView3 final : public SurfaceView<IDirectDrawSurface3, ddraw_slots::SurfaceTypes2> {
 public:
  using SurfaceView::SurfaceView;
};

// Adds the slots that only the fourth interface has; they answer by themselves, without calling
// the surface.
class SurfaceView4 final : public SurfaceView<IDirectDrawSurface4, ddraw_slots::SurfaceTypes4> {
 public:
  using SurfaceView::SurfaceView;
  HRESULT SetPrivateData(REFGUID tag, LPVOID data, DWORD size, DWORD flags) override;
  HRESULT GetPrivateData(REFGUID tag, LPVOID data, LPDWORD size) override;
  HRESULT FreePrivateData(REFGUID tag) override;
  HRESULT GetUniquenessValue(LPDWORD value) override;
  HRESULT ChangeUniquenessValue() override;
};

// Keeps including files from instantiating the views themselves. The list must match the
// instantiations in surface_views.cpp.
extern template class SurfaceView<IDirectDrawSurface3, ddraw_slots::SurfaceTypes2>;
extern template class SurfaceView<IDirectDrawSurface4, ddraw_slots::SurfaceTypes4>;

}  // namespace norv::ddraw
