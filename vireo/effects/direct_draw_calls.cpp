#include "effects/direct_draw_calls.h"

#include <algorithm>

#include "norv/clock.h"
#include "win/timing.h"

namespace vireo::dd {
namespace {

constexpr std::int64_t kBlitWaitNs = 500'000'000;
constexpr std::int64_t kFlipWaitNs = 333'333'333;

// Calls `operation`; when it answers that a surface is lost, restores the lost ones once and
// calls it again.
template <class Operation>
HRESULT WithRestore(Operation operation, IDirectDrawSurface* first, IDirectDrawSurface* second = nullptr) {
  HRESULT hr = operation();
  if (hr != DDERR_SURFACELOST) return hr;
  for (IDirectDrawSurface* surface : {first, second})
    if (surface && surface->IsLost() == DDERR_SURFACELOST) surface->Restore();
  return operation();
}

bool StillBusy(HRESULT hr) { return hr == DDERR_WASSTILLDRAWING || hr == DDERR_SURFACEBUSY; }

template <class Poll>
HRESULT WaitWhileBusy(Poll poll, std::int64_t limitNs) {
  const std::int64_t deadline = norv::clock::now_ns() + limitNs;
  HRESULT hr = poll();
  while (StillBusy(hr) && norv::clock::now_ns() < deadline) {
    Sleep(0);
    hr = poll();
  }
  return StillBusy(hr) ? DD_OK : hr;
}

}  // namespace

HRESULT Lock(IDirectDrawSurface* surface, SurfaceMemory& out) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  const HRESULT hr = WithRestore([&] { return surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr); }, surface);
  if (hr < 0) return hr;
  out.memory = static_cast<std::uint8_t*>(desc.lpSurface);
  out.pitch = desc.lPitch;
  out.width = int(desc.dwWidth);
  out.height = int(desc.dwHeight);
  return DD_OK;
}

HRESULT Unlock(IDirectDrawSurface* surface) { return surface->Unlock(nullptr); }

HRESULT Facts(IDirectDrawSurface* surface, SurfaceMemory& out) {
  if (HRESULT hr = Lock(surface, out); hr < 0) return hr;
  return Unlock(surface);
}

HRESULT BltFast(IDirectDrawSurface* destination, DWORD x, DWORD y, IDirectDrawSurface* source, RECT area) {
  return WithRestore([&] { return destination->BltFast(x, y, source, &area, DDBLTFAST_WAIT); }, destination, source);
}

HRESULT ColourFill(IDirectDrawSurface* destination, RECT area, DWORD pixel) {
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = pixel;
  return WithRestore([&] { return destination->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx); },
                     destination);
}

HRESULT WaitForBlits(IDirectDrawSurface* surface) {
  if (HRESULT hr = WaitWhileBusy([&] { return surface->GetBltStatus(DDGBS_ISBLTDONE); }, kBlitWaitNs); hr < 0)
    return hr;
  return WaitWhileBusy([&] { return surface->GetBltStatus(DDGBS_CANBLT); }, kBlitWaitNs);
}

HRESULT CopyPicture(IDirectDrawSurface* destination, IDirectDrawSurface* source) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (HRESULT hr = source->GetSurfaceDesc(&desc); hr < 0) return hr;
  const RECT area{0, 0, LONG(std::min<DWORD>(desc.dwWidth, 640)), LONG(std::min<DWORD>(desc.dwHeight, 480))};
  if (HRESULT hr = BltFast(destination, 0, 0, source, area); hr < 0) return hr;
  return WaitForBlits(destination);
}

HRESULT CopyOfScreen(IDirectDraw* directDraw, IDirectDrawSurface* primary, IDirectDrawSurface** out) {
  *out = nullptr;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = 640;
  desc.dwHeight = 480;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  IDirectDrawSurface* copy = nullptr;
  if (HRESULT hr = directDraw->CreateSurface(&desc, &copy, nullptr); hr < 0) return hr;
  if (HRESULT hr = CopyPicture(copy, primary); hr < 0) {
    copy->Release();
    return hr;
  }
  *out = copy;
  return DD_OK;
}

HRESULT FlipAndWait(IDirectDrawSurface* primary) {
  if (HRESULT hr = WithRestore([&] { return primary->Flip(nullptr, DDFLIP_WAIT); }, primary); hr < 0) return hr;
  return WaitWhileBusy([&] { return primary->GetFlipStatus(DDGFS_ISFLIPDONE); }, kFlipWaitNs);
}

}  // namespace vireo::dd
