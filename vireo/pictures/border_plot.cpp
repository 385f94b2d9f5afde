#include "pictures/border_plot.h"

#include <cstring>
#include <vector>

#include "base/colour_kernels.h"
#include "base/diagnostics.h"
#include "display/pixels.h"
#include "display/surface_calls.h"
#include "display/surfaces.h"
#include "pictures/placement.h"

namespace vireo {
namespace {

constexpr const char* kModule = "Images";

// One frame-wide row in the background colour.
std::vector<std::uint8_t> BorderRow(std::uint32_t colorRef, int bitsPerPixel, int bytesPerPixel) {
  std::vector<std::uint8_t> row(std::size_t(kFrameWidth) * std::size_t(bytesPerPixel));
  const std::uint32_t pixel = ColourToPixelBgr(colorRef, bitsPerPixel);
  for (std::size_t x = 0; x < std::size_t(kFrameWidth); ++x)
    for (int b = 0; b < bytesPerPixel; ++b)
      row[x * std::size_t(bytesPerPixel) + std::size_t(b)] = std::uint8_t(pixel >> (8 * b));
  return row;
}

// The picture's rows in the display's format, packed, in place; the new row length.
bool ConvertInPlace(Picture24& picture, int displayBitsPerPixel, std::size_t& rowBytes) {
  std::span<std::uint8_t> bits{picture.bits, picture.SpanBytes()};
  switch (displayBitsPerPixel) {
    case 8:
      rowBytes = std::size_t(picture.width);
      return Convert24To8Diffused(bits, bits, picture.width, picture.height, picture.stride, picture.width);
    case 15:
      rowBytes = std::size_t(picture.width) * 2;
      return Convert24To15Dithered(bits, picture.width, picture.stride, picture.height);
    case 16:
      rowBytes = std::size_t(picture.width) * 2;
      return Convert24To16Dithered(bits, picture.width, picture.stride, picture.height);
    default:
      rowBytes = std::size_t(picture.stride);
      return displayBitsPerPixel == 24;
  }
}

}  // namespace

bool BorderPlotSurface(IDirectDraw* directDraw, Picture24& picture, int x, int y, std::uint32_t backgroundColour,
                       int displayBitsPerPixel, IDirectDrawSurface** out) {
  *out = nullptr;
  if (picture.bitsPerPixel != 24) {
    ReportText("BorderPlotSurface depth failed", kModule, __LINE__);
    return false;
  }
  // The placement keeps the picture inside the frame; anything else would write past the surface.
  if (x < 0 || y < 0 || picture.width <= 0 || picture.height <= 0 || x + picture.width > kFrameWidth ||
      y + picture.height > kFrameHeight) {
    ReportText("BorderPlotSurface depth failed", kModule, __LINE__);
    return false;
  }
  const int bytesPerPixel = (displayBitsPerPixel + 7) / 8;
  const bool covers = x == 0 && y == 0 && picture.width >= kFrameWidth && picture.height >= kFrameHeight;
  std::vector<std::uint8_t> border;
  if (!covers) border = BorderRow(backgroundColour, displayBitsPerPixel, bytesPerPixel);

  IDirectDrawSurface* surface = nullptr;
  if (HRESULT hr = CreateSystemSurface(directDraw, &surface); hr < 0) {
    Report(hr, kModule, __LINE__);
    ReportText("Not enough virtual system memory for this picture!\nPlotSurface virtual system memory CreateSurface failed",
               kModule, __LINE__);
    return false;
  }
  std::size_t rowBytes = 0;
  if (!ConvertInPlace(picture, displayBitsPerPixel, rowBytes)) {
    surface->Release();
    ReportText("BorderPlotSurface depth failed", kModule, __LINE__);
    return false;
  }
  SurfaceMemory memory;
  if (HRESULT hr = LockSurface(surface, memory); hr < 0) {
    surface->Release();
    Report(hr, kModule, __LINE__);
    ReportText("surface Lock failed", kModule, __LINE__);
    return false;
  }
  const std::size_t frameRow = std::size_t(kFrameWidth) * std::size_t(bytesPerPixel);
  const std::size_t left = std::size_t(x) * std::size_t(bytesPerPixel);
  const std::size_t pictureRow = std::size_t(picture.width) * std::size_t(bytesPerPixel);
  std::uint8_t* target = memory.memory;
  int row = 0;
  for (; row < y; ++row, target += memory.pitch) std::memcpy(target, border.data(), frameRow);
  for (int i = picture.height - 1; i >= 0; --i, ++row, target += memory.pitch) {
    const std::uint8_t* source = picture.bits + std::size_t(i) * rowBytes;
    if (left) std::memcpy(target, border.data(), left);
    std::memcpy(target + left, source, pictureRow);
    if (left + pictureRow < frameRow) std::memcpy(target + left + pictureRow, border.data(), frameRow - left - pictureRow);
  }
  for (; row < kFrameHeight; ++row, target += memory.pitch) std::memcpy(target, border.data(), frameRow);
  SafeUnlock(surface, nullptr);
  *out = surface;
  return true;
}

}  // namespace vireo
