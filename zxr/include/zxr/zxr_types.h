// Records shared by the raster operations and their callers: the surface description, the
// kernel argument block, the triangle and span records of the texture kernels.
// These are in-memory argument records (never stored), so pointers take their native size.
#pragma once

#include "win/types.h"

// Pixel layouts known to the raster (ZxrSurface::format). The window display adds its own
// sprite kinds (3 opaque colour, 4 translucent colour, 5 16-bit, 13 element list).
inline constexpr LONG ZXR_FORMAT_RGB24 = 1;   // blue, green, red
inline constexpr LONG ZXR_FORMAT_ARGB32 = 2;  // alpha, blue, green, red; colours premultiplied

struct ZxrSurface {
  BYTE* bits;   // first byte of the top row
  LONG format;  // ZXR_FORMAT_*
  LONG stride;  // bytes from one row to the next
  LONG width;
  LONG height;
};

// The one argument of the copy, compositing and scaling kernels. Fractions and steps are
// unsigned 0.32 fixed point; what a step means depends on the kernel family.
struct ZxrBlitBlock {
  BYTE* destination;
  LONG destinationStride;
  LONG width;   // destination pixels per row
  LONG height;  // destination rows
  const BYTE* source;
  LONG sourceStride;
  DWORD fractionX;
  DWORD fractionY;
  DWORD stepX;
  DWORD stepY;
};

// One trapezoid of a textured triangle; positions and texture coordinates in 16.16.
struct ZxrSpan {
  LONG leftX;
  LONG rightX;
  LONG leftXStep;
  LONG rightXStep;
  LONG u;
  LONG v;
  LONG uStepRow;
  LONG vStepRow;
  const BYTE* source;
  BYTE* destinationRow;
  LONG sourceStride;
  LONG destinationStride;
  LONG uStepPixel;
  LONG vStepPixel;
  LONG rows;
};

// A textured corner: texture u, v and screen x, y, all 16.16.
struct ZxrCorner {
  LONG u;
  LONG v;
  LONG x;
  LONG y;
};

// Input of the triangle setup: the corners come sorted by y (top, middle, bottom).
struct ZxrTriangle {
  const BYTE* source;
  BYTE* destination;
  LONG sourceStride;
  LONG destinationStride;
  ZxrCorner* top;
  ZxrCorner* middle;
  ZxrCorner* bottom;
};

// A corner of a perspective triangle: screen x, y in 16.16, depth w, texture u, v.
struct ZxrVertex {
  LONG x;
  LONG y;
  float w;
  float u;
  float v;
};

// Records owned by the drawing and text operations; opaque to most callers.
struct ZxrFont;
struct ZxrElementList;
