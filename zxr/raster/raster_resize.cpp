// Resizing, box reduction, cubic resampling and the span scalers.
#include "zxr/kernels/box_reduce.h"
#include "zxr/kernels/resample_cubic.h"
#include "kernels/resize.h"
#include "zxr/kernels/span_scale.h"
#include "zxr_raster.h"

namespace zxr {

namespace {

// Resizes bitmaps in four ways: reduction by a whole factor, resizing into a buffer the kernel
// returns, cubic resampling and scaling of single spans. The block reductions and the cubic calls
// write to memory supplied by the caller, whereas the ResizeImage methods hand back a pointer
// through an output argument. Small helpers turn the arguments into planes or a job, and the
// kernels do the pixel work. Only ResizeImage32 needs table_.
template <class Px>
HRESULT box(const ZxrBlitBlock* b, int factor) {
  if (b == nullptr) return E_POINTER;
  // The block's width and height are those of the destination, and the source size follows from
  // the factor. A 10 by 5 block with factor 6 covers 60 by 30 source pixels, which must all exist.
  reduce_box_24(cplane<Px24>(b->source, b->sourceStride, b->width * factor, b->height * factor),
                plane<Px24>(b->destination, b->destinationStride, b->width, b->height), factor);
  return 0;
}

// A null result is the kernel's only failure signal. In that case *bits is left untouched;
// otherwise the caller receives the buffer pointer.
HRESULT resize_result(std::uint8_t* result, BYTE** bits) {
  if (result == nullptr) return ZXR_E_OUTOFMEMORY;
  *bits = result;
  return 0;
}

// The four cubic resamplers take the same arguments; only the kernel differs.
template <class Kernel>
HRESULT run_cubic(Kernel&& kernel, const BYTE* source, BYTE* destination, LONG sourceStride, LONG destinationStride,
                  LONG width, LONG height, float scaleX, float scaleY, float startX, float startY) {
  // CubicJob is filled by position, so this order must match its fields. Two neighbouring strides
  // or floats swapped by mistake would still compile.
  kernel(
      CubicJob{source, destination, sourceStride, destinationStride, width, height, scaleX, scaleY, startX, startY});
  return 0;
}

// For these reductions stepX holds the factor itself: 4 means four source pixels per destination
// pixel in each direction. The block must not be null.
int block_factor(const ZxrBlitBlock* b) { return static_cast<int>(b->stepX); }

}  // namespace

// The fixed-factor versions ignore the block's stepX.
HRESULT ZxrRaster::ReduceBy6_24(const ZxrBlitBlock* b) { return box<Px24>(b, 6); }
HRESULT ZxrRaster::ReduceBy7_24(const ZxrBlitBlock* b) { return box<Px24>(b, 7); }
HRESULT ZxrRaster::ReduceBy10_24(const ZxrBlitBlock* b) { return box<Px24>(b, 10); }
HRESULT ZxrRaster::ReduceBy11_24(const ZxrBlitBlock* b) { return box<Px24>(b, 11); }
HRESULT ZxrRaster::ReduceBy12_24(const ZxrBlitBlock* b) { return box<Px24>(b, 12); }
// The check in box would come too late here, because block_factor reads the block while the
// arguments are being evaluated.
HRESULT ZxrRaster::ReduceByN_24(const ZxrBlitBlock* b) {
  if (b == nullptr) return E_POINTER;
  return box<Px24>(b, block_factor(b));
}
// Does the work of box itself, as that helper is tied to 24-bit planes and their kernel.
HRESULT ZxrRaster::ReduceByN_32(const ZxrBlitBlock* b) {
  if (b == nullptr) return E_POINTER;
  const int factor = block_factor(b);
  reduce_box_32(cplane<Px32>(b->source, b->sourceStride, b->width * factor, b->height * factor),
                plane<Px32>(b->destination, b->destinationStride, b->width, b->height), factor);
  return 0;
}

// Only bit 0 of flags is used; other bits have no effect. The result's size is the width and
// height asked for, and bits must point to a writable pointer.
HRESULT ZxrRaster::ResizeImage24(const BYTE* source, BYTE** bits, LONG sourceStride, LONG sourceWidth,
                                 LONG sourceHeight, LONG width, LONG height, DWORD flags) {
  return resize_result(
      resize_image_24(cplane<Px24>(source, sourceStride, sourceWidth, sourceHeight), width, height, flags & 1), bits);
}

// Differs from the 24-bit version in also handing table_ to the kernel, so the table must be set
// first.
HRESULT ZxrRaster::ResizeImage32(const BYTE* source, BYTE** bits, LONG sourceStride, LONG sourceWidth,
                                 LONG sourceHeight, LONG width, LONG height, DWORD flags) {
  return resize_result(
      resize_image_32(*table_, cplane<Px32>(source, sourceStride, sourceWidth, sourceHeight), width, height,
                      flags & 1),
      bits);
}

// Width and height are passed on with no source size, so the caller must choose scale and start
// values that keep the reads inside its bitmap.
HRESULT ZxrRaster::ResampleCubic24(const BYTE* source, BYTE* destination, LONG sourceStride,
                                   LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                   float startX, float startY) {
  return run_cubic(resample_cubic_24, source, destination, sourceStride, destinationStride, width, height, scaleX,
                   scaleY, startX, startY);
}

// Takes the same arguments as ResampleCubic24 but runs a separate kernel, so a change to one does
// not reach the other.
HRESULT ZxrRaster::ResampleCubic24B(const BYTE* source, BYTE* destination, LONG sourceStride,
                                    LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                    float startX, float startY) {
  return run_cubic(resample_cubic_24b, source, destination, sourceStride, destinationStride, width, height, scaleX,
                   scaleY, startX, startY);
}

HRESULT ZxrRaster::ResampleCubic32(const BYTE* source, BYTE* destination, LONG sourceStride,
                                   LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                   float startX, float startY) {
  return run_cubic(resample_cubic_32, source, destination, sourceStride, destinationStride, width, height, scaleX,
                   scaleY, startX, startY);
}

HRESULT ZxrRaster::ResampleCubic24C(const BYTE* source, BYTE* destination, LONG sourceStride,
                                    LONG destinationStride, LONG width, LONG height, float scaleX, float scaleY,
                                    float startX, float startY) {
  return run_cubic(resample_cubic_24c, source, destination, sourceStride, destinationStride, width, height, scaleX,
                   scaleY, startX, startY);
}

// The span is dereferenced without a check, here and in the three scalers below, so it must not be
// null. They return 0 whatever the kernel does.
HRESULT ZxrRaster::ScaleSpanBilinear24(const ZxrSpan* span) {
  scale_span_bilinear_24(*span);
  return 0;
}
HRESULT ZxrRaster::ScaleSpanBilinear32(const ZxrSpan* span) {
  scale_span_bilinear_32(*span);
  return 0;
}
HRESULT ZxrRaster::ScaleSpanBilinear24B(const ZxrSpan* span) {
  scale_span_bilinear_24b(*span);
  return 0;
}
HRESULT ZxrRaster::ScaleSpanNearest24(const ZxrSpan* span) {
  scale_span_nearest_24(*span);
  return 0;
}

}  // namespace zxr
