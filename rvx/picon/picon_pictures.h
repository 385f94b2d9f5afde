// Packed 24-bit pictures as the makers pass them between reading and the target record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zxr/izxr.h"

namespace rvx {

// The rows of a picture of 3 bytes a pixel where they lie in memory: `top` is the row shown
// first and `stride` the bytes from one row to the next, negative where the rows are stored
// bottom-up, so that a decoded picture is read where it lies rather than copied first.
struct PictureRows {
  const std::uint8_t* top = nullptr;
  std::ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
};

// width x height pixels of 3 bytes, rows top first, no padding.
struct Picture24 {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  PictureRows rows() const { return {pixels.data(), std::ptrdiff_t(width) * 3, width, height}; }
};

// A picture of width x height filled with one grey.
Picture24 GreyPicture(int width, int height);
// Copies `source` into `target` with its top-left corner at (x, y), clipped to the target.
void Place(PictureRows source, Picture24* target, int x, int y);
// `source` resized to width x height by the raster (top first out); false on failure.
bool Resize(IZXR* raster, PictureRows source, int width, int height, Picture24* out);
// Puts the picture (of the target's size) into the target record, making its buffer with the
// raster when it has none. False when the buffer cannot be made.
bool Deliver(IZXR* raster, const Picture24& picture, ZxrSurface* target);
// Zeroes the target's pixels, as a failed maker leaves them.
void ZeroTarget(ZxrSurface* target);

}  // namespace rvx
