/*
 * Puts a thin object in front of a DirectDraw object and of each surface its CreateSurface makes,
 * so that a test can change single answers while other calls still reach the layer.
 * WrappedDirectDraw gets its changes when it is built and hands the list of hidden surface
 * interfaces to the surfaces it makes; how a surface flips is set afterwards through two function
 * members. Both classes count their own references and hold one on the inner object, dropped with
 * their last Release. LateFlipPrimary uses the surface wrapper alone and replaces its flip.
 */
#pragma once
// Stand-ins for a less able display: a surface and a DirectDraw object that pass every call to
// the layer's own objects, except the answers a test changes (interfaces that are missing, calls
// that fail, flips that do not wait for the retrace or come back late, capabilities).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "norv/clock.h"
#include "win/ddraw.h"

namespace vireo::test {

using IidList = std::vector<IID>;

// Surfaces got through GetAttachedSurface or EnumAttachedSurfaces are the ones the inner surface
// hands out, so the changes hold for this surface and not for its back buffers.
class WrappedSurface final : public IDirectDrawSurface {
 public:
  // The wrapper takes a reference of its own, so the caller still owns the one it holds on inner
  // and must release it.
  WrappedSurface(IDirectDrawSurface* inner, IidList hidden) : inner_(inner), hidden_(std::move(hidden)) {
    inner_->AddRef();
  }
  // An empty function leaves the answer to the inner surface. A set one takes over the whole call,
  // so it must call the real Flip itself if a flip is still to happen.
  std::function<HRESULT(IDirectDrawSurface*, DWORD)> flip;
  std::function<HRESULT(DWORD)> flipStatus;

  // The wrapper's own two interfaces are tested first, so hiding them has no effect. The hidden
  // list comes next. Anything else is answered by the inner surface, and calls through an
  // interface got that way do not meet flip or flipStatus.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDirectDrawSurface) {
      *ppv = static_cast<IDirectDrawSurface*>(this);
      AddRef();
      return S_OK;
    }
    for (const IID& hidden : hidden_)
      if (riid == hidden) {
        *ppv = nullptr;
        return E_NOINTERFACE;
      }
    return inner_->QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // The result of the decrement is kept because another thread may change the count before a
    // second read, and because the member is gone after delete this.
    const ULONG left = --references_;
    if (left == 0) {
      inner_->Release();
      delete this;
    }
    return left;
  }
  HRESULT Flip(IDirectDrawSurface* target, DWORD flags) override {
    return flip ? flip(target, flags) : inner_->Flip(target, flags);
  }
  HRESULT GetFlipStatus(DWORD flags) override { return flipStatus ? flipStatus(flags) : inner_->GetFlipStatus(flags); }

  HRESULT AddAttachedSurface(IDirectDrawSurface* s) override { return inner_->AddAttachedSurface(s); }
  HRESULT AddOverlayDirtyRect(LPRECT r) override { return inner_->AddOverlayDirtyRect(r); }
  HRESULT Blt(LPRECT d, IDirectDrawSurface* s, LPRECT sr, DWORD f, LPDDBLTFX fx) override {
    return inner_->Blt(d, s, sr, f, fx);
  }
  HRESULT BltBatch(void* b, DWORD c, DWORD f) override { return inner_->BltBatch(b, c, f); }
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* s, LPRECT r, DWORD f) override {
    return inner_->BltFast(x, y, s, r, f);
  }
  HRESULT DeleteAttachedSurface(DWORD f, IDirectDrawSurface* s) override { return inner_->DeleteAttachedSurface(f, s); }
  HRESULT EnumAttachedSurfaces(LPVOID c, LPDDENUMSURFACESCALLBACK cb) override {
    return inner_->EnumAttachedSurfaces(c, cb);
  }
  HRESULT EnumOverlayZOrders(DWORD f, LPVOID c, LPDDENUMSURFACESCALLBACK cb) override {
    return inner_->EnumOverlayZOrders(f, c, cb);
  }
  HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** s) override {
    return inner_->GetAttachedSurface(caps, s);
  }
  HRESULT GetBltStatus(DWORD f) override { return inner_->GetBltStatus(f); }
  HRESULT GetCaps(DDSCAPS* caps) override { return inner_->GetCaps(caps); }
  HRESULT GetClipper(IDirectDrawClipper** c) override { return inner_->GetClipper(c); }
  HRESULT GetColorKey(DWORD f, DDCOLORKEY* k) override { return inner_->GetColorKey(f, k); }
  HRESULT GetDC(HDC* dc) override { return inner_->GetDC(dc); }
  HRESULT GetOverlayPosition(LPLONG x, LPLONG y) override { return inner_->GetOverlayPosition(x, y); }
  HRESULT GetPalette(IDirectDrawPalette** p) override { return inner_->GetPalette(p); }
  HRESULT GetPixelFormat(LPDDPIXELFORMAT f) override { return inner_->GetPixelFormat(f); }
  HRESULT GetSurfaceDesc(DDSURFACEDESC* d) override { return inner_->GetSurfaceDesc(d); }
  HRESULT Initialize(IDirectDraw* dd, DDSURFACEDESC* d) override { return inner_->Initialize(dd, d); }
  HRESULT IsLost() override { return inner_->IsLost(); }
  HRESULT Lock(LPRECT r, DDSURFACEDESC* d, DWORD f, HANDLE e) override { return inner_->Lock(r, d, f, e); }
  HRESULT ReleaseDC(HDC dc) override { return inner_->ReleaseDC(dc); }
  HRESULT Restore() override { return inner_->Restore(); }
  HRESULT SetClipper(IDirectDrawClipper* c) override { return inner_->SetClipper(c); }
  HRESULT SetColorKey(DWORD f, DDCOLORKEY* k) override { return inner_->SetColorKey(f, k); }
  HRESULT SetOverlayPosition(LONG x, LONG y) override { return inner_->SetOverlayPosition(x, y); }
  HRESULT SetPalette(IDirectDrawPalette* p) override { return inner_->SetPalette(p); }
  HRESULT Unlock(LPVOID a) override { return inner_->Unlock(a); }
  HRESULT UpdateOverlay(LPRECT sr, IDirectDrawSurface* d, LPRECT dr, DWORD f, void* fx) override {
    return inner_->UpdateOverlay(sr, d, dr, f, fx);
  }
  HRESULT UpdateOverlayDisplay(DWORD f) override { return inner_->UpdateOverlayDisplay(f); }
  HRESULT UpdateOverlayZOrder(DWORD f, IDirectDrawSurface* r) override { return inner_->UpdateOverlayZOrder(f, r); }

 private:
  // Private, so that the object can be neither put on the stack nor deleted by its user; Release
  // ends it.
  ~WrappedSurface() = default;
  IDirectDrawSurface* inner_;
  IidList hidden_;
  std::atomic<ULONG> references_{1};
};

// Answers a test can change on a wrapped DirectDraw object.
struct DirectDrawChanges {
  IidList hiddenInterfaces;         // of the object
  IidList hiddenSurfaceInterfaces;  // of the surfaces it makes
  // Only a code that FAILED accepts counts here: S_OK or any other success code lets the call
  // through.
  HRESULT initialize = S_OK;        // a failure to answer instead of the call
  HRESULT cooperativeLevel = S_OK;
  HRESULT createSurface = S_OK;
  HRESULT getCaps = S_OK;
  // Cleared from the emulation caps alone; the driver caps stay as answered. A value of 0x40 turns
  // 0x41 into 0x01, and 0 changes nothing.
  DWORD emulationCapsRemoved = 0;
};

class WrappedDirectDraw final : public IDirectDraw {
 public:
  // Takes over the caller's reference on inner without an AddRef, unlike WrappedSurface. The last
  // Release gives it up, so the caller must not release inner as well.
  WrappedDirectDraw(IDirectDraw* inner, DirectDrawChanges changes) : inner_(inner), changes_(std::move(changes)) {}

  // Follows the same order as the surface's. An interface that is not hidden comes from the inner
  // object, and surfaces made through it are not wrapped.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDirectDraw) {
      *ppv = static_cast<IDirectDraw*>(this);
      AddRef();
      return S_OK;
    }
    for (const IID& hidden : changes_.hiddenInterfaces)
      if (riid == hidden) {
        *ppv = nullptr;
        return E_NOINTERFACE;
      }
    return inner_->QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      inner_->Release();
      delete this;
    }
    return left;
  }
  HRESULT Initialize(GUID* driver) override {
    return FAILED(changes_.initialize) ? changes_.initialize : inner_->Initialize(driver);
  }
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    return FAILED(changes_.cooperativeLevel) ? changes_.cooperativeLevel : inner_->SetCooperativeLevel(window, flags);
  }
  HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** surface, IUnknown* outer) override {
    // The failure is answered before the inner object is asked, so no surface is made and the
    // caller's pointer stays as it was.
    if (FAILED(changes_.createSurface)) return changes_.createSurface;
    IDirectDrawSurface* made = nullptr;
    const HRESULT hr = inner_->CreateSurface(desc, &made, outer);
    if (FAILED(hr)) return hr;
    *surface = new WrappedSurface(made, changes_.hiddenSurfaceInterfaces);
    // The new surface comes with one reference and the wrapper has added a second. Dropping the
    // first leaves the wrapper as owner, so its last Release lets the inner surface go too.
    made->Release();
    return hr;
  }
  HRESULT GetCaps(LPDDCAPS driver, LPDDCAPS emulation) override {
    if (FAILED(changes_.getCaps)) return changes_.getCaps;
    const HRESULT hr = inner_->GetCaps(driver, emulation);
    if (emulation) emulation->dwCaps &= ~changes_.emulationCapsRemoved;
    return hr;
  }

  HRESULT Compact() override { return inner_->Compact(); }
  HRESULT CreateClipper(DWORD f, IDirectDrawClipper** c, IUnknown* o) override { return inner_->CreateClipper(f, c, o); }
  HRESULT CreatePalette(DWORD f, LPPALETTEENTRY e, IDirectDrawPalette** p, IUnknown* o) override {
    return inner_->CreatePalette(f, e, p, o);
  }
  HRESULT DuplicateSurface(IDirectDrawSurface* s, IDirectDrawSurface** c) override {
    return inner_->DuplicateSurface(s, c);
  }
  HRESULT EnumDisplayModes(DWORD f, LPDDSURFACEDESC d, LPVOID c, LPDDENUMMODESCALLBACK cb) override {
    return inner_->EnumDisplayModes(f, d, c, cb);
  }
  HRESULT EnumSurfaces(DWORD f, LPDDSURFACEDESC d, LPVOID c, LPDDENUMSURFACESCALLBACK cb) override {
    return inner_->EnumSurfaces(f, d, c, cb);
  }
  HRESULT FlipToGDISurface() override { return inner_->FlipToGDISurface(); }
  HRESULT GetDisplayMode(LPDDSURFACEDESC d) override { return inner_->GetDisplayMode(d); }
  HRESULT GetFourCCCodes(LPDWORD n, LPDWORD c) override { return inner_->GetFourCCCodes(n, c); }
  HRESULT GetGDISurface(IDirectDrawSurface** s) override { return inner_->GetGDISurface(s); }
  HRESULT GetMonitorFrequency(LPDWORD f) override { return inner_->GetMonitorFrequency(f); }
  HRESULT GetScanLine(LPDWORD l) override { return inner_->GetScanLine(l); }
  HRESULT GetVerticalBlankStatus(LPBOOL b) override { return inner_->GetVerticalBlankStatus(b); }
  HRESULT RestoreDisplayMode() override { return inner_->RestoreDisplayMode(); }
  HRESULT SetDisplayMode(DWORD w, DWORD h, DWORD b) override { return inner_->SetDisplayMode(w, h, b); }
  HRESULT WaitForVerticalBlank(DWORD f, HANDLE e) override { return inner_->WaitForVerticalBlank(f, e); }

 private:
  ~WrappedDirectDraw() = default;
  IDirectDraw* inner_;
  DirectDrawChanges changes_;
  std::atomic<ULONG> references_{1};
};

// A primary whose every `every`-th flip comes back `lateNs` after its retrace, as the flip of a
// thread that a busy machine descheduled does; its other flips are the display's own.
inline WrappedSurface* LateFlipPrimary(IDirectDrawSurface* primary, int every, std::int64_t lateNs) {
  auto* wrapped = new WrappedSurface(primary, {});
  // The count sits behind a shared pointer because a std::function can be copied: all copies go on
  // with one count, and the lambda can raise it although its captures are const.
  auto flips = std::make_shared<int>(0);
  wrapped->flip = [primary, flips, every, lateNs](IDirectDrawSurface* target, DWORD flags) {
    const HRESULT hr = primary->Flip(target, flags);
    // The wait is measured from the return of the real flip. With every at 3, calls 3, 6 and 9 are
    // held back; every must not be 0, since it divides the count.
    if (++*flips % every == 0) norv::clock::sleep_until_ns(norv::clock::now_ns() + lateNs);
    return hr;
  };
  return wrapped;
}

}  // namespace vireo::test
