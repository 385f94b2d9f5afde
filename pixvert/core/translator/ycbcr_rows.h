// Table-driven row conversions between RGB and studio-range Y'CbCr 4:2:2, in fixed point.
#pragma once

#include <cstdint>

#include "pixvert/options.h"

namespace pixvert {

// The process-wide conversion tables; built on first use, once, whichever thread asks first.
struct YCbCrTables {
  // Y'CbCr to RGB, scaled by 2^20.
  std::int32_t yr[256], yg[256], yb[256];
  std::int32_t rcr[256], rcb[256], gcr[256], gcb[256], bcr[256], bcb[256];
  // RGB to Y'CbCr, scaled by 2^13.
  std::int32_t yrp[256], ygp[256], ybp[256];
  std::int32_t cbr[256], cbg[256], cbb[256];
  std::int32_t crr[256], crg[256], crb[256];
};
const YCbCrTables& ycbcr_tables();

// The luma and chroma bytes of one blue, green, red pixel.
struct YCbCr {
  std::uint8_t y, cb, cr;
};
YCbCr rgb_to_ycbcr(const YCbCrTables& t, std::uint8_t blue, std::uint8_t green, std::uint8_t red);

// `count` pixels of 3 (or 4 with a key) bytes to Cb, Y0, [K0], Cr, Y1, [K1] pairs; an odd last
// pixel gives Cb, Y, [K]. A missing source key gives 255.
void rgb_to_yuv422_row(std::uint8_t* destination, bool destinationKey, const std::uint8_t* source,
                       bool sourceKey, long count);

// `count` pixels of 4:2:2 pairs back to blue, green, red [key]. With a keyed source and an
// unkeyed destination, `composeOver` (when not null) is the red, green, blue colour the pixels
// are composited over by their key; otherwise the key is dropped.
void yuv422_to_rgb_row(std::uint8_t* destination, bool destinationKey, const std::uint8_t* source,
                       bool sourceKey, long count, const ColourValue::Colour* composeOver);

// 4-byte pixels (blue, green, red, x) to (Y, Cb, Cr, 0).
void rgb32_to_ycbcr_row(const std::uint8_t* source, std::uint8_t* destination, long count);

}  // namespace pixvert
