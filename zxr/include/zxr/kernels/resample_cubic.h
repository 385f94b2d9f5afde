// Separable cubic (four-tap Lagrange) resampling, vertical pass first into one row of floats.
// Positions are fixed point with `fractionBits` fractional bits; the source is
// round(width / scale x) x round(height / scale y) pixels and taps beyond its edges repeat the
// edge pixels.
#pragma once

#include "zxr/kernels/pixel.h"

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

// The pixel layouts and the position format of one resampler.
struct CubicLayout {
  int srcBytes;      // bytes per source pixel
  int srcFirst;      // first channel byte read from a source pixel
  int dstBytes;      // bytes per destination pixel
  int dstFirst;      // first channel byte written (a 4-byte pixel of 3 channels gets alpha 255)
  int channels;
  int fractionBits;
  bool startYRaw;    // the start y is already in fixed-point units
  // The horizontal window: its four taps are columns firstTap .. firstTap + 3 from the
  // position's integer part, columns below lowestColumn reading that column instead.
  int firstTap = -1;
  int lowestColumn = 0;
  // Source columns and rows counted as trunc(size / scale + 0.5) rather than rounded.
  bool countByTruncation = false;
};

inline constexpr CubicLayout kCubic24{3, 0, 3, 0, 3, 30, true};    // 24 -> 24, 2.30
inline constexpr CubicLayout kCubic24To32{3, 0, 4, 1, 3, 16, false};  // 24 -> 32 (alpha 255), 16.16
inline constexpr CubicLayout kCubic32{4, 0, 4, 0, 4, 16, false};    // 32 -> 32, all four bytes, 16.16
inline constexpr CubicLayout kCubic32To24{4, 1, 3, 0, 3, 16, false};  // 32 (colour bytes) -> 24, 16.16

void resample_cubic(const CubicJob& job, const CubicLayout& layout);

inline void resample_cubic_24(const CubicJob& job) { resample_cubic(job, kCubic24); }
inline void resample_cubic_24b(const CubicJob& job) { resample_cubic(job, kCubic24To32); }
inline void resample_cubic_32(const CubicJob& job) { resample_cubic(job, kCubic32); }
inline void resample_cubic_24c(const CubicJob& job) { resample_cubic(job, kCubic32To24); }

}  // namespace zxr
