// Separable cubic (four-tap Lagrange) resampling, vertical pass first into one row of floats.
// Positions are fixed point with `fraction_bits` fractional bits (30 for the 24-bit form, 16
// for the others); the source is round(width / scale x) x round(height / scale y) pixels and
// taps beyond its edges repeat the edge pixels.
#pragma once

#include "pixel.h"

namespace zxr {

struct CubicJob {
  const std::uint8_t* source;
  std::uint8_t* destination;
  int sourceStride;
  int destinationStride;
  int width;   // output
  int height;  // output
  float scaleX, scaleY, startX, startY;
};

void resample_cubic_24(const CubicJob& job);    // 24 -> 24, 2.30 positions
void resample_cubic_24b(const CubicJob& job);   // 24 -> 32 (alpha 255), 16.16
void resample_cubic_32(const CubicJob& job);    // 32 -> 32, all four bytes, 16.16
void resample_cubic_24c(const CubicJob& job);   // 32 (colour bytes) -> 24, 16.16

}  // namespace zxr
