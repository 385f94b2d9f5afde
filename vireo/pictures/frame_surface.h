#pragma once
// The few display calls the picture loader needs: 640x480 system-memory surfaces in the
// display's format and the display's pixel value of a colour.

#include <cstdint>

#include "win/ddraw.h"

namespace vireo {

// The pixel value of a colour reference (red in the low byte): a palette index at 8 bits,
// 5-5-5 at 15 and 5-6-5 at 16, blue-green-red bytes at 24 and 32.
std::uint32_t ColorRefToPixel(std::uint32_t colorRef, int bitsPerPixel);

// A new 640x480 system-memory surface in the display's pixel format.
HRESULT CreateFrameSysSurface(IDirectDraw* directDraw, IDirectDrawSurface** out);

// The same surface filled with a colour reference.
HRESULT CreateDisplaySizedColoredSysSurfaceCOLORREF(IDirectDraw* directDraw, std::uint32_t colorRef,
                                                    int bitsPerPixel, IDirectDrawSurface** out);

}  // namespace vireo
