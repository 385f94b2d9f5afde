/*
 * Carries calls made through the later surface interfaces to the one Surface that holds the state,
 * so a program may mix interface versions on one surface. On the way in, surface arguments become
 * the Surface behind them, and the fourth interface's caps and descriptions are shortened. On the
 * way out, results are widened or turned back into a view of the caller's version. The views share
 * no state beyond their owner, and some slots answer here without reaching it. The explicit
 * instantiations near the end supply the template code that other files link against.
 */
#include "ddraw/surface_views.h"

#include <cstring>
#include <type_traits>

#include "ddraw/surface.h"

namespace norv::ddraw {
namespace {

// The longer description holds the shorter one's fields at the same places, then longer caps.
void widen(const DDSURFACEDESC& from, DDSURFACEDESC2* to) {
  // Clears the whole target first, so the fields that only the longer description has read as
  // zero.
  std::memset(to, 0, sizeof(DDSURFACEDESC2));
  // Stops just before ddsCaps, where the two layouts part.
  std::memcpy(to, &from, offsetof(DDSURFACEDESC, ddsCaps));
  // The copy brought the shorter structure's size along, so this must come after it.
  to->dwSize = sizeof(DDSURFACEDESC2);
  to->ddsCaps.dwCaps = from.ddsCaps.dwCaps;
}

// Builds the description the surface fills for a fourth-interface caller. Only the size is taken
// from the caller: a matching DDSURFACEDESC2 size becomes that of DDSURFACEDESC, while null or
// another size becomes 0, which matches no description. The null test comes first, so dwSize is
// read only through a real pointer.
DDSURFACEDESC narrow_request(const DDSURFACEDESC2* desc) {
  DDSURFACEDESC shorter{};
  shorter.dwSize = desc && desc->dwSize == sizeof(DDSURFACEDESC2) ? sizeof(DDSURFACEDESC) : 0;
  return shorter;
}

// Asks the surface for a description: the fourth interface's longer one is filled from the
// shorter one the surface gives.
template <class Ask>
HRESULT describe(LPDDSURFACEDESC desc, Ask ask) {
  return ask(desc);
}
// Chosen by the pointer type of the view's Desc. The surface is asked even when desc is null or
// wrongly sized, so this relies on ask failing for a size of 0: on DD_OK, widen writes a full
// DDSURFACEDESC2 through desc. Any other result leaves the caller's structure untouched.
template <class Ask>
HRESULT describe(LPDDSURFACEDESC2 desc, Ask ask) {
  DDSURFACEDESC shorter = narrow_request(desc);
  HRESULT hr = ask(&shorter);
  if (hr == DD_OK) widen(shorter, desc);
  return hr;
}

// The surface behind a surface of the same version passed to a slot.
template <class I, class T>
IDirectDrawSurface* base(typename SurfaceView<I, T>::Other* view) {
  // The cast down needs a pointer that really is a view of this same version. Null stays null,
  // since slots such as Flip and Blt can be called without a surface.
  return view ? &static_cast<SurfaceView<I, T>*>(view)->surface() : nullptr;
}

}  // namespace

template <class I, class T>
HRESULT SurfaceView<I, T>::QueryInterface(REFIID riid, void** ppv) { return owner_.QueryInterface(riid, ppv); }
template <class I, class T>
ULONG SurfaceView<I, T>::AddRef() { return owner_.AddRef(); }
// The view lives inside its surface, so the last release may end both; nothing here may touch
// owner_ afterwards.
template <class I, class T>
ULONG SurfaceView<I, T>::Release() { return owner_.Release(); }
template <class I, class T>
HRESULT SurfaceView<I, T>::AddAttachedSurface(Other* s) { return owner_.AddAttachedSurface(base<I, T>(s)); }
template <class I, class T>
HRESULT SurfaceView<I, T>::AddOverlayDirtyRect(LPRECT rect) { return owner_.AddOverlayDirtyRect(rect); }
template <class I, class T>
HRESULT SurfaceView<I, T>::Blt(LPRECT d, Other* s, LPRECT r, DWORD flags, LPDDBLTFX fx) {
  return owner_.Blt(d, base<I, T>(s), r, flags, fx);
}
template <class I, class T>
HRESULT SurfaceView<I, T>::BltBatch(void* batch, DWORD count, DWORD flags) { return owner_.BltBatch(batch, count, flags); }
template <class I, class T>
HRESULT SurfaceView<I, T>::BltFast(DWORD x, DWORD y, Other* s, LPRECT r, DWORD flags) {
  return owner_.BltFast(x, y, base<I, T>(s), r, flags);
}
template <class I, class T>
HRESULT SurfaceView<I, T>::DeleteAttachedSurface(DWORD flags, Other* s) {
  return owner_.DeleteAttachedSurface(flags, base<I, T>(s));
}
// Refuses without calling the callback, so a caller never sees a partial list.
template <class I, class T>
HRESULT SurfaceView<I, T>::EnumAttachedSurfaces(LPVOID, typename T::EnumCallback) { return DDERR_UNSUPPORTED; }
template <class I, class T>
HRESULT SurfaceView<I, T>::EnumOverlayZOrders(DWORD, LPVOID, typename T::EnumCallback) { return DDERR_UNSUPPORTED; }
template <class I, class T>
HRESULT SurfaceView<I, T>::Flip(Other* target, DWORD flags) { return owner_.Flip(base<I, T>(target), flags); }
// Returns the attached surface as a view of the caller's own version. Views count references with
// their surface, so no AddRef is needed here: a reference taken by the lookup is given back by
// Release on the view.
template <class I, class T>
HRESULT SurfaceView<I, T>::GetAttachedSurface(Caps* caps, Other** surface) {
  if (!surface) return DDERR_INVALIDPARAMS;
  IDirectDrawSurface* found = nullptr;
  HRESULT hr;
  if constexpr (std::is_same_v<Caps, DDSCAPS2>) {
    if (!caps) return DDERR_INVALIDPARAMS;
    DDSCAPS shorter{caps->dwCaps};
    hr = owner_.GetAttachedSurface(&shorter, &found);
  } else {
    hr = owner_.GetAttachedSurface(caps, &found);
  }
  // Tests the pointer rather than hr, so a failed lookup also leaves null in the caller's
  // variable.
  if (!found) {
    *surface = nullptr;
  } else if constexpr (std::is_same_v<Other, IDirectDrawSurface4>) {
    *surface = static_cast<Surface*>(found)->view4();
  } else {
    *surface = static_cast<Surface*>(found)->view3();
  }
  return hr;
}
template <class I, class T>
HRESULT SurfaceView<I, T>::GetBltStatus(DWORD flags) { return owner_.GetBltStatus(flags); }
template <class I, class T>
HRESULT SurfaceView<I, T>::GetCaps(Caps* caps) {
  if constexpr (std::is_same_v<Caps, DDSCAPS2>) {
    if (!caps) return DDERR_INVALIDPARAMS;
    DDSCAPS shorter{};
    // The caps are copied out whatever hr says; as the shorter ones start zeroed, a failure that
    // writes nothing yields zeros.
    HRESULT hr = owner_.GetCaps(&shorter);
    *caps = DDSCAPS2{shorter.dwCaps, 0, 0, 0};
    return hr;
  } else {
    return owner_.GetCaps(caps);
  }
}
template <class I, class T>
HRESULT SurfaceView<I, T>::GetClipper(IDirectDrawClipper** clipper) { return owner_.GetClipper(clipper); }
template <class I, class T>
HRESULT SurfaceView<I, T>::GetColorKey(DWORD flags, DDCOLORKEY* key) { return owner_.GetColorKey(flags, key); }
template <class I, class T>
HRESULT SurfaceView<I, T>::GetDC(HDC* dc) { return owner_.GetDC(dc); }
template <class I, class T>
HRESULT SurfaceView<I, T>::GetFlipStatus(DWORD flags) { return owner_.GetFlipStatus(flags); }
template <class I, class T>
HRESULT SurfaceView<I, T>::GetOverlayPosition(LPLONG x, LPLONG y) { return owner_.GetOverlayPosition(x, y); }
template <class I, class T>
HRESULT SurfaceView<I, T>::GetPalette(IDirectDrawPalette** palette) { return owner_.GetPalette(palette); }
template <class I, class T>
HRESULT SurfaceView<I, T>::GetPixelFormat(LPDDPIXELFORMAT format) { return owner_.GetPixelFormat(format); }
template <class I, class T>
HRESULT SurfaceView<I, T>::GetSurfaceDesc(Desc* desc) {
  return describe(desc, [&](LPDDSURFACEDESC shorter) { return owner_.GetSurfaceDesc(shorter); });
}
// The choice must be made at compile time, because the surface's Initialize does not accept a
// DDSURFACEDESC2 and a run-time test would not build.
template <class I, class T>
HRESULT SurfaceView<I, T>::Initialize([[maybe_unused]] typename T::InitializeOwner* ddraw,
                                      [[maybe_unused]] Desc* desc) {
  // Only the earlier interfaces' object and description are the surface's own kind.
  if constexpr (std::is_same_v<Desc, DDSURFACEDESC2>) return DDERR_UNSUPPORTED;
  else return owner_.Initialize(ddraw, desc);
}
template <class I, class T>
HRESULT SurfaceView<I, T>::IsLost() { return owner_.IsLost(); }
template <class I, class T>
HRESULT SurfaceView<I, T>::Lock(LPRECT rect, Desc* desc, DWORD flags, HANDLE event) {
  // The memory pointer and pitch lie before ddsCaps, so widen passes them on to a fourth-interface
  // caller.
  return describe(desc, [&](LPDDSURFACEDESC shorter) { return owner_.Lock(rect, shorter, flags, event); });
}
template <class I, class T>
HRESULT SurfaceView<I, T>::ReleaseDC(HDC dc) { return owner_.ReleaseDC(dc); }
template <class I, class T>
HRESULT SurfaceView<I, T>::Restore() { return owner_.Restore(); }
template <class I, class T>
HRESULT SurfaceView<I, T>::SetClipper(IDirectDrawClipper* clipper) { return owner_.SetClipper(clipper); }
template <class I, class T>
HRESULT SurfaceView<I, T>::SetColorKey(DWORD flags, DDCOLORKEY* key) { return owner_.SetColorKey(flags, key); }
template <class I, class T>
HRESULT SurfaceView<I, T>::SetOverlayPosition(LONG x, LONG y) { return owner_.SetOverlayPosition(x, y); }
template <class I, class T>
HRESULT SurfaceView<I, T>::SetPalette(IDirectDrawPalette* palette) { return owner_.SetPalette(palette); }
template <class I, class T>
HRESULT SurfaceView<I, T>::Unlock([[maybe_unused]] typename T::UnlockArea area) {
  // The fourth interface names the area locked, the earlier ones its memory: one lock at a time
  // makes either enough.
  if constexpr (std::is_same_v<typename T::UnlockArea, LPRECT>) return owner_.Unlock(nullptr);
  else return owner_.Unlock(area);
}
template <class I, class T>
HRESULT SurfaceView<I, T>::UpdateOverlay(LPRECT, Other*, LPRECT, DWORD, void*) { return DDERR_UNSUPPORTED; }
template <class I, class T>
HRESULT SurfaceView<I, T>::UpdateOverlayDisplay(DWORD flags) { return owner_.UpdateOverlayDisplay(flags); }
template <class I, class T>
HRESULT SurfaceView<I, T>::UpdateOverlayZOrder(DWORD, Other*) { return DDERR_UNSUPPORTED; }
// The first interface has no such slot, so this calls a plain method of Surface.
template <class I, class T>
HRESULT SurfaceView<I, T>::GetDDInterface(LPVOID* ddraw) { return owner_.get_ddraw(ddraw); }
// Surface memory never moves: page locks have nothing to do.
template <class I, class T>
HRESULT SurfaceView<I, T>::PageLock(DWORD) { return DD_OK; }
template <class I, class T>
HRESULT SurfaceView<I, T>::PageUnlock(DWORD) { return DD_OK; }
// This slot would let a caller replace the pixel memory, which the page locks above take to stay
// in place.
template <class I, class T>
HRESULT SurfaceView<I, T>::SetSurfaceDesc(Desc*, DWORD) { return DDERR_UNSUPPORTED; }

// These must follow the member definitions above: a body moved below them would not be
// instantiated, and linking would fail. Another interface version needs a line here and its extern
// counterpart in the header.
template class SurfaceView<IDirectDrawSurface3, ddraw_slots::SurfaceTypes2>;
template class SurfaceView<IDirectDrawSurface4, ddraw_slots::SurfaceTypes4>;

// ---- What only the fourth has ----

HRESULT SurfaceView4::SetPrivateData(REFGUID, LPVOID, DWORD, DWORD) { return DDERR_UNSUPPORTED; }
// SetPrivateData stores nothing, so no tag can be found.
HRESULT SurfaceView4::GetPrivateData(REFGUID, LPVOID, LPDWORD) { return DDERR_NOTFOUND; }
HRESULT SurfaceView4::FreePrivateData(REFGUID) { return DDERR_NOTFOUND; }
// Zero is the value that tells callers the contents may change at any time, so they cannot rely on
// it to keep cached copies.
HRESULT SurfaceView4::GetUniquenessValue(LPDWORD value) {
  if (!value) return DDERR_INVALIDPARAMS;
  *value = 0;
  return DD_OK;
}
// The reported value is constantly 0, so there is nothing to advance.
HRESULT SurfaceView4::ChangeUniquenessValue() { return DD_OK; }

}  // namespace norv::ddraw
