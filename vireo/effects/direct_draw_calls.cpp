/*
 * Flips and copies surfaces, then polls DirectDraw until the hardware is done or a time limit
 * passes. The polling goes through WaitWhileBusy, which turns a wait that ran out into success, so
 * DD_OK means the wait is over, not that the hardware has surely finished. Blits, flips and status
 * queries use the Safe wrappers, so a lost surface is restored along the way.
 */
#include "effects/direct_draw_calls.h"

#include <algorithm>

#include "display/surface_calls.h"
#include "norv/clock.h"
#include "win/timing.h"

namespace vireo::dd {
namespace {

constexpr std::int64_t kBlitWaitNs = 500'000'000;
constexpr std::int64_t kFlipWaitNs = 333'333'333;

// Any other answer, success or error, ends the wait at once.
bool StillBusy(HRESULT hr) { return hr == DDERR_WASSTILLDRAWING || hr == DDERR_SURFACEBUSY; }

// Polls while the answer is "busy", until the limit passes; still busy then counts as done.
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

HRESULT WaitForBlits(IDirectDrawSurface* surface) {
  // Two questions in turn: have the pending blits ended, and can a new one start. Each has its own
  // limit of 500 ms, so the two can take about a second.
  if (HRESULT hr = WaitWhileBusy([&] { return SafeGetBltStatus(surface, DDGBS_ISBLTDONE); }, kBlitWaitNs); hr < 0)
    return hr;
  return WaitWhileBusy([&] { return SafeGetBltStatus(surface, DDGBS_CANBLT); }, kBlitWaitNs);
}

HRESULT FlipAndWait(IDirectDrawSurface* primary) {
  if (HRESULT hr = SafeFlip(primary, nullptr, DDFLIP_WAIT); hr < 0) return hr;
  return WaitWhileBusy([&] { return SafeGetFlipStatus(primary, DDGFS_ISFLIPDONE); }, kFlipWaitNs);
}

HRESULT CopyPicture(IDirectDrawSurface* destination, IDirectDrawSurface* source) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (HRESULT hr = source->GetSurfaceDesc(&desc); hr < 0) return hr;
  RECT area{0, 0, LONG(std::min<DWORD>(desc.dwWidth, 640)), LONG(std::min<DWORD>(desc.dwHeight, 480))};
  if (HRESULT hr = SafeBltFast(destination, 0, 0, source, &area, DDBLTFAST_WAIT); hr < 0) return hr;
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
  // `*out` stays null until the copy is complete, and a failed copy releases the surface here.
  if (HRESULT hr = CopyPicture(copy, primary); hr < 0) {
    copy->Release();
    return hr;
  }
  *out = copy;
  return DD_OK;
}

}  // namespace vireo::dd
