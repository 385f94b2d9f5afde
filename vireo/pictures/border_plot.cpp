/*
 * Puts a 24-bit picture on a frame-sized system surface in the display's format, by one of two
 * routes. BorderPlotSurface has the whole picture in memory, converts it where it lies and copies
 * its rows. StreamedBorderPlot takes rows one at a time: Begin leaves the surface locked, Row
 * writes into it, and Finish or the destructor ends the lock. Both check the placement with
 * InsideFrame before FillBorder runs, since its byte arithmetic relies on the picture lying within
 * the frame.
 */
#include "pictures/border_plot.h"

#include <cstring>
#include <utility>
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
  // Pixel bytes go low first, so 0x1234 is stored as 34 12. As all pixels are equal, the start of
  // this row can fill a gap at any position.
  for (std::size_t x = 0; x < std::size_t(kFrameWidth); ++x)
    for (int b = 0; b < bytesPerPixel; ++b)
      row[x * std::size_t(bytesPerPixel) + std::size_t(b)] = std::uint8_t(pixel >> (8 * b));
  return row;
}

// The picture's rows in the display's format, packed, in place; the new row length.
bool ConvertInPlace(Picture24& picture, int displayBitsPerPixel, std::size_t& rowBytes) {
  std::span<std::uint8_t> bits{picture.bits, picture.SpanBytes()};
  // Each case also sets the distance between converted rows. A picture 5 wide with a stride of 16
  // gets 5 bytes at 8 bits and 10 at 15 or 16; at 24 bits nothing is converted and the padded
  // stride of 16 remains.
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

// Whether a width x height picture at x, y lies inside the frame; anything else would write past
// the surface.
bool InsideFrame(int x, int y, int width, int height) {
  // Touching the edge is allowed: at x = 600 a width of 40 ends at 640 and passes, 41 does not.
  return x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= kFrameWidth && y + height <= kFrameHeight;
}

// Every pixel of the locked frame that a width x height picture at x, y leaves uncovered, in the
// background colour.
void FillBorder(const SurfaceMemory& memory, int x, int y, int width, int height, std::uint32_t backgroundColour,
                int displayBitsPerPixel) {
  // Rounds up to whole bytes, so 15 bits take 2 bytes just as 16 do.
  const int bytesPerPixel = (displayBitsPerPixel + 7) / 8;
  if (x == 0 && y == 0 && width >= kFrameWidth && height >= kFrameHeight) return;
  const std::vector<std::uint8_t> border = BorderRow(backgroundColour, displayBitsPerPixel, bytesPerPixel);
  const std::size_t frameRow = std::size_t(kFrameWidth) * std::size_t(bytesPerPixel);
  const std::size_t left = std::size_t(x) * std::size_t(bytesPerPixel);
  const std::size_t pictureRow = std::size_t(width) * std::size_t(bytesPerPixel);
  std::uint8_t* target = memory.memory;
  // Steps by the surface's pitch, which may be wider than a row of pixels.
  for (int row = 0; row < kFrameHeight; ++row, target += memory.pitch) {
    if (row < y || row >= y + height) {
      std::memcpy(target, border.data(), frameRow);
      continue;
    }
    if (left) std::memcpy(target, border.data(), left);
    // With x = 100 and width 400 at 16 bits, 200 bytes are filled on the left and 1280 - 200 - 800
    // = 280 on the right, from byte 1000. The unsigned subtraction needs a picture that fits.
    if (left + pictureRow < frameRow) std::memcpy(target + left + pictureRow, border.data(), frameRow - left - pictureRow);
  }
}

}  // namespace

bool BorderPlotSurface(IDirectDraw* directDraw, Picture24& picture, int x, int y, std::uint32_t backgroundColour,
                       int displayBitsPerPixel, IDirectDrawSurface** out) {
  *out = nullptr;
  if (picture.bitsPerPixel != 24 || !InsideFrame(x, y, picture.width, picture.height)) {
    ReportText("BorderPlotSurface depth failed", kModule, __LINE__);
    return false;
  }
  // Made before the conversion, so if this fails the picture's bits are still unchanged.
  IDirectDrawSurface* surface = nullptr;
  if (HRESULT hr = CreateSystemSurface(directDraw, &surface); hr < 0) {
    Report(hr, kModule, __LINE__);
    ReportText("Not enough virtual system memory for this picture!\nPlotSurface virtual system memory CreateSurface failed",
               kModule, __LINE__);
    return false;
  }
  std::size_t rowBytes = 0;
  // Done before locking, so a failure has only the surface to release.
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
  FillBorder(memory, x, y, picture.width, picture.height, backgroundColour, displayBitsPerPixel);
  const std::size_t bytesPerPixel = std::size_t(displayBitsPerPixel + 7) / 8;
  const std::size_t pictureRow = std::size_t(picture.width) * bytesPerPixel;
  std::uint8_t* target = memory.memory + std::ptrdiff_t(y) * memory.pitch + std::size_t(x) * bytesPerPixel;
  // The last row in memory is the picture's top one, so reading backwards turns it upright. The
  // source steps by `rowBytes` but only `pictureRow` is copied, which leaves out the padding of
  // 24-bit rows.
  for (int i = picture.height - 1; i >= 0; --i, target += memory.pitch)
    std::memcpy(target, picture.bits + std::size_t(i) * rowBytes, pictureRow);
  SafeUnlock(surface, nullptr);
  *out = surface;
  return true;
}

StreamedBorderPlot::~StreamedBorderPlot() {
  // Null when Begin never succeeded or Finish has handed the surface over; otherwise the surface
  // is still locked.
  if (!surface_) return;
  SafeUnlock(surface_, nullptr);
  surface_->Release();
}

bool StreamedBorderPlot::Begin(IDirectDraw* directDraw, int x, int y, int width, int height,
                               std::uint32_t backgroundColour, int displayBitsPerPixel) {
  // Refused while another plot is running, whose locked surface would otherwise be lost. After
  // Finish the object can begin again.
  if (surface_ || (displayBitsPerPixel != 15 && displayBitsPerPixel != 16) || !InsideFrame(x, y, width, height))
    return false;
  IDirectDrawSurface* surface = nullptr;
  if (CreateSystemSurface(directDraw, &surface) < 0) return false;
  if (LockSurface(surface, memory_) < 0) {
    surface->Release();
    return false;
  }
  // Set only once the lock holds, because the destructor and Finish take a non-null surface to be
  // a locked one.
  surface_ = surface;
  FillBorder(memory_, x, y, width, height, backgroundColour, displayBitsPerPixel);
  // The picture's first row in memory is its bottom one, the last row it covers on the frame.
  bottomRow_ = memory_.memory + std::ptrdiff_t(y + height - 1) * memory_.pitch + std::ptrdiff_t(x) * 2;
  // Replaces the dither of any earlier plot, so no state carries over from it.
  dither_.emplace(width, height, displayBitsPerPixel);
  return true;
}

void StreamedBorderPlot::Row(int row, const std::uint8_t* pixels) {
  // Rows climb from the bottom: with y = 10 and height 100, row 0 lands on frame row 109 and row
  // 99 on row 10. Call this only between a successful Begin and Finish, with rows from 0 to height
  // - 1; neither is checked here.
  dither_->Convert(row, pixels, bottomRow_ - std::ptrdiff_t(row) * memory_.pitch);
}

IDirectDrawSurface* StreamedBorderPlot::Finish() {
  if (surface_) SafeUnlock(surface_, nullptr);
  // Clearing the member keeps the destructor from releasing a surface the caller now owns. Without
  // a running plot the result is null.
  return std::exchange(surface_, nullptr);
}

}  // namespace vireo
