/*
 * Makes the 640x480 system-memory surfaces and works out the raw pixel value used to fill one. The
 * colour-filled variant builds on the plain one, then passes the converted colour to a DirectDraw
 * fill, so the depth it is given must be the display's.
 */
#include "pictures/frame_surface.h"

#include "base/engine_palette.h"
#include "effects/direct_draw_calls.h"
#include "pictures/placement.h"

namespace vireo {

// Pure red, 0x0000FF, becomes 31 << 11 = 0xF800 at 16 bits, 31 << 10 = 0x7C00 at 15 and 0xFF0000
// in the default case.
std::uint32_t ColorRefToPixel(std::uint32_t colorRef, int bitsPerPixel) {
  const std::uint32_t red = colorRef & 0xFF;
  const std::uint32_t green = (colorRef >> 8) & 0xFF;
  const std::uint32_t blue = (colorRef >> 16) & 0xFF;
  switch (bitsPerPixel) {
    case 8:
      return NearestPaletteIndex((red << 16) | (green << 8) | blue);
    case 15:
      return ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
    case 16:
      return ((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3);
    default:
      return (red << 16) | (green << 8) | blue;
  }
}

HRESULT CreateFrameSysSurface(IDirectDraw* directDraw, IDirectDrawSurface** out) {
  *out = nullptr;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.dwWidth = kFrameWidth;
  desc.dwHeight = kFrameHeight;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  return directDraw->CreateSurface(&desc, out, nullptr);
}

HRESULT CreateDisplaySizedColoredSysSurfaceCOLORREF(IDirectDraw* directDraw, std::uint32_t colorRef,
                                                    int bitsPerPixel, IDirectDrawSurface** out) {
  IDirectDrawSurface* surface = nullptr;
  if (HRESULT hr = CreateFrameSysSurface(directDraw, &surface); hr < 0) return hr;
  // The surface stays local until the fill succeeds; a failed fill releases it and leaves out as
  // the caller had it.
  if (HRESULT hr = dd::ColourFill(surface, RECT{0, 0, kFrameWidth, kFrameHeight},
                                  ColorRefToPixel(colorRef, bitsPerPixel));
      hr < 0) {
    surface->Release();
    return hr;
  }
  *out = surface;
  return DD_OK;
}

}  // namespace vireo
