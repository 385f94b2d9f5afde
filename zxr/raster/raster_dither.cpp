// Dithering of 24-bit rows onto the 8-bit display palette. Every row is converted over its
// whole width, also in place (source equal to destination), where a partly converted row would
// leave colour bytes to be read as palette indices.
#include <new>

#include "zxr/kernels/dither_palette8.h"
#include "zxr_raster.h"

namespace zxr {

HRESULT ZxrRaster::DitherToPalette8(const BYTE* source, BYTE* destination, LONG width, LONG height,
                                    LONG sourceStride, LONG destinationStride) {
  try {
    dither_to_palette8(cplane<Px24>(source, sourceStride, width, height),
                       plane<Px8>(destination, destinationStride, width, height));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return 0;
}

}  // namespace zxr
