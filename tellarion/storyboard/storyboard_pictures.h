// Picture helpers of the strip: a picture brought to a cell's size, and loads through the
// picture library at the bitmap's real (padded) row stride.
#pragma once

#include <string>

#include "storyboard/storyboard_host.h"
#include "win/types.h"

struct IZXR;
struct IPixvertManager;

namespace tellarion::app {

// A new raster buffer of width x height (stride 3 x width): the picture copied when it has that
// size, else resized to it. Flag 1: the picture's rows are stored bottom-up. Null on failure.
BYTE* CopyOrResize24(IZXR* raster, const ContentIconRecord& picture, int width, int height, DWORD flags);

HRESULT CreateFormatManager(IPixvertManager** manager);

// A picture file as a new 24-bit raster buffer of width x height (resized when its size differs).
HRESULT LoadPicture24(IPixvertManager* manager, IZXR* raster, const std::string& path, int width, int height,
                      BYTE** out);

// A 32-bit picture with alpha as a raster buffer for compositing; refused (E_FAIL, no buffer)
// unless it is exactly width x height.
HRESULT LoadGlow32(IPixvertManager* manager, IZXR* raster, const std::string& path, int width, int height,
                   BYTE** out);

// Adds delta to the three bytes of every pixel of columns x0..x1-1 of rows y0..y1-1, clamped.
void AdjustBrightness(BYTE* bits, int stride, int x0, int y0, int x1, int y1, int delta);

}  // namespace tellarion::app
