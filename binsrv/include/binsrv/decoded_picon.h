// IDecodedPicon: one picture (a picon, or a picture being fitted to picon size) in a buffer of
// its own, which it can resize, change the pixel type of, and clone. Methods in slot order after
// IUnknown's three. Every failure leaves the picture as it was.
#pragma once

#include "binsrv/bitmap_surface.h"

struct IDecodedPicon : IUnknown {
  // 3: the picture brought to width x height (24-bit): a reduction in both directions by the
  // whole part of the smaller ratio through the box kernel after the one-axis or general
  // reduction to that multiple of the new size, the bilinear magnifier otherwise. S_OK also
  // when the size is unchanged; E_FAIL when the new buffer cannot be made.
  virtual HRESULT Resize(LONG width, LONG height) = 0;
  // 4: the picture drawn onto a cleared buffer of the new type: 32-bit to 24-bit with its alpha
  // blended, 24-bit to 32-bit opaque. The same type: S_OK; any other pair: E_FAIL.
  virtual HRESULT ConvertType(LONG type) = 0;
  // 5: a new picon holding its own copy of the picture (types 1 and 2; others
  // BINSRV_E_IMAGETYPE; E_FAIL when memory runs out).
  virtual HRESULT Clone(IDecodedPicon** picon) = 0;
};
