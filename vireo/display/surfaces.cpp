/*
 * Creates, measures, clears and copies the DirectDraw surfaces of the play screen. New surfaces
 * are handed to the caller, who then owns them; where a second step follows the creation, a
 * failure there releases the surface again, so the caller is not left with a half-made one. Fills
 * and copies go through the Safe calls, which restore lost surfaces, and then through WaitForBlits
 * before success is returned.
 */
#include "display/surfaces.h"

#include <algorithm>

#include "base/diagnostics.h"
#include "base/vireo_state.h"
#include "display/display_facts.h"
#include "display/flip_wait.h"
#include "display/pixels.h"
#include "display/surface_calls.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

constexpr const char* kModule = "Helpers";
constexpr HRESULT kOutOfVideoMemory = MAKE_DDHRESULT(380);

// dwFlags names the fields DirectDraw is to read, so a field added here needs its flag as well.
DDSURFACEDESC PlainSurfaceDesc(bool systemMemory) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = kPlayWidth;
  desc.dwHeight = kPlayHeight;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | (systemMemory ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY);
  return desc;
}

bool StatusPrints() {
  VireoState* state = GetVireoState();
  return state && state->enableStatusPrints;
}

}  // namespace

HRESULT GetSurfaceFacts(IDirectDrawSurface* surface, SurfaceFacts& facts) {
  // Cleared first, so a failed lock leaves a null pointer and zero sizes, not the facts of an
  // earlier surface.
  facts = SurfaceFacts{};
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (HRESULT hr = SafeLock(surface, nullptr, &desc, DDLOCK_WAIT); FAILED(hr)) return Report(hr, kModule, __LINE__);
  facts.memory = static_cast<std::uint8_t*>(desc.lpSurface);
  facts.pitch = desc.lPitch;
  facts.width = desc.dwWidth;
  facts.height = desc.dwHeight;
  return Report(SafeUnlock(surface, nullptr), kModule, __LINE__);
}

HRESULT SurfaceDepth(IDirectDrawSurface* surface, int& depth) {
  depth = 0;
  DDPIXELFORMAT format{};
  format.dwSize = sizeof format;
  if (HRESULT hr = surface->GetPixelFormat(&format); FAILED(hr)) return Report(hr, kModule, __LINE__);
  return PixelDepthOf(format, depth);
}

HRESULT CreatePrimarySurface(IDirectDraw* directDraw, IDirectDrawSurface** primary) {
  *primary = nullptr;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
  desc.dwBackBufferCount = 1;
  IDirectDrawSurface* made = nullptr;
  if (HRESULT hr = directDraw->CreateSurface(&desc, &made, nullptr); FAILED(hr)) return Report(hr, kModule, __LINE__);
  // `*primary` is set only after the clear, so until then the local pointer is the sole owner and
  // is released on failure.
  if (HRESULT hr = ClearSurface(made, 0); FAILED(hr)) {
    made->Release();
    return hr;
  }
  *primary = made;
  return S_OK;
}

HRESULT GetBackBuffer(IDirectDrawSurface* primary, IDirectDrawSurface** back) {
  *back = nullptr;
  DDSCAPS caps{DDSCAPS_BACKBUFFER | DDSCAPS_VIDEOMEMORY};
  // GetAttachedSurface adds a reference, so the caller has to release `back` separately from the
  // primary.
  return Report(SafeGetAttachedSurface(primary, &caps, back), kModule, __LINE__);
}

HRESULT CreateVideoBuffers(IDirectDraw* directDraw, std::span<IDirectDrawSurface*> buffers, bool systemMemory) {
  // Old pointers are overwritten without a release, so the slots must hold nothing still owned.
  // The nulls also let ReleaseAll skip slots not reached yet.
  std::fill(buffers.begin(), buffers.end(), nullptr);
  const int count = int(buffers.size());
  for (int i = 0; i < count; ++i) {
    if (!systemMemory && StatusPrints()) {
      if (i == 0) Print("\n");
      DWORD available = 0;
      AvailableVideoMemory(directDraw, available);
      Print("   Before buffer #%d: Available Video Memory =%ld bytes\n", i + 1, long(available));
    }
    DDSURFACEDESC desc = PlainSurfaceDesc(systemMemory);
    if (HRESULT hr = directDraw->CreateSurface(&desc, &buffers[std::size_t(i)], nullptr); FAILED(hr)) {
      if (hr == kOutOfVideoMemory)
        Print("Error: = Insufficient video memory to allocate buffer %d of %d\n", i + 1, count);
      else
        Print("Error: = CreateVideoBuffers CreateSurface()=0x%08x on video buffer %d of %d\n", unsigned(hr), i + 1,
              count);
      // With four buffers and a failure at i = 2, the message says buffer 3 of 4, slots 0 and 1
      // are released and all four end up null.
      ReleaseAll(buffers);
      return Report(hr, kModule, __LINE__);
    }
  }
  return S_OK;
}

HRESULT CreateSystemSurface(IDirectDraw* directDraw, IDirectDrawSurface** surface) {
  *surface = nullptr;
  DDSURFACEDESC desc = PlainSurfaceDesc(true);
  return Report(directDraw->CreateSurface(&desc, surface, nullptr), kModule, __LINE__);
}

HRESULT CreateColourSurface(IDirectDraw* directDraw, std::uint32_t rgb, int depth, IDirectDrawSurface** surface) {
  if (HRESULT hr = CreateSystemSurface(directDraw, surface); FAILED(hr)) return hr;
  // The surface is made without a pixel format and so takes the display mode's; `depth` has to
  // match that, or the pixel value means another colour.
  if (HRESULT hr = ClearSurface(*surface, ColourToPixel(rgb, depth)); FAILED(hr)) {
    (*surface)->Release();
    *surface = nullptr;
    return hr;
  }
  return S_OK;
}

HRESULT CreateColourSurfaceBgr(IDirectDraw* directDraw, std::uint32_t bgr, int depth, IDirectDrawSurface** surface) {
  // Swaps the outer bytes and drops the top one: 0x00112233 gives 0x330000 | 0x2200 | 0x11 =
  // 0x00332211.
  const std::uint32_t rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
  return CreateColourSurface(directDraw, rgb, depth, surface);
}

HRESULT ClearSurface(IDirectDrawSurface* surface, DWORD pixel) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  // The size comes from the surface itself, so this also serves surfaces that are not 640 x 480.
  if (HRESULT hr = surface->GetSurfaceDesc(&desc); FAILED(hr)) return Report(hr, kModule, __LINE__);
  RECT whole{0, 0, LONG(desc.dwWidth), LONG(desc.dwHeight)};
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = pixel;
  if (HRESULT hr = SafeBlt(surface, &whole, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx); FAILED(hr))
    return Report(hr, kModule, __LINE__);
  // DDBLT_WAIT waits only until the blitter accepts the fill, not until it is finished, hence this
  // second wait.
  return WaitForBlits(surface);
}

HRESULT ClearToBlack(IDirectDrawSurface* surface) {
  int depth = 0;
  if (HRESULT hr = SurfaceDepth(surface, depth); FAILED(hr)) return hr;
  return ClearSurface(surface, ColourToPixel(0x000000, depth));
}

HRESULT BlitToBackBuffer(IDirectDrawSurface* picture, IDirectDrawSurface* back) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (HRESULT hr = picture->GetSurfaceDesc(&desc); FAILED(hr)) return Report(hr, kModule, __LINE__);
  // BltFast neither stretches nor clips, so the rectangle is cut to the play size: 800 x 600 gives
  // 640 x 480, while 320 x 200 is copied whole and the rest of `back` keeps its pixels.
  RECT area{0, 0, LONG(std::min<DWORD>(desc.dwWidth, kPlayWidth)), LONG(std::min<DWORD>(desc.dwHeight, kPlayHeight))};
  if (HRESULT hr = SafeBltFast(back, 0, 0, picture, &area, DDBLTFAST_WAIT); FAILED(hr))
    return Report(hr, kModule, __LINE__);
  return WaitForBlits(back);
}

HRESULT CopySurface(IDirectDrawSurface* source, IDirectDrawSurface* destination) {
  // No size is looked up here: both surfaces must be at least 640 x 480, as BltFast refuses a
  // rectangle that does not fit.
  RECT whole{0, 0, LONG(kPlayWidth), LONG(kPlayHeight)};
  if (HRESULT hr = SafeBltFast(destination, 0, 0, source, &whole, DDBLTFAST_WAIT); FAILED(hr))
    return Report(hr, kModule, __LINE__);
  return WaitForBlits(destination);
}

HRESULT Display2Surface(IDirectDraw* directDraw, IDirectDrawSurface* primary, IDirectDrawSurface** copy) {
  if (HRESULT hr = CreateSystemSurface(directDraw, copy); FAILED(hr)) return hr;
  if (HRESULT hr = CopySurface(primary, *copy); FAILED(hr)) {
    (*copy)->Release();
    *copy = nullptr;
    return hr;
  }
  return S_OK;
}

HRESULT FindFreeSlot(std::span<IDirectDrawSurface* const> slots, int& index) {
  index = 0;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i] == nullptr) {
      // Slots {used, used, null} give i = 2 and index 3, which leaves 0 to mean a full array. The
      // slot is not claimed: the caller must fill it before the next search.
      index = int(i) + 1;
      return S_OK;
    }
  }
  return Report(VIREO_E_NO_FREE_HANDLE, kModule, __LINE__);
}

}  // namespace vireo
