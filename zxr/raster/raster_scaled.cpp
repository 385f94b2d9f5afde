// Scaled blits. A block names the source only by its first pixel and stride, so the source
// extent handed to the kernels is unbounded: the caller's block decides which pixels are read.
#include <climits>

#include "zxr/kernels/scale.h"
#include "zxr_raster.h"

namespace zxr {

namespace {

// Scales bitmaps by turning a block into a source plane, a destination plane and a set of steps,
// then running one kernel over them. The destination size bounds what is written; the start
// fractions and steps decide where the source is sampled. Most methods go through one helper that
// checks for null, and those whose kernels need table_ wrap it in a lambda. Two 565 methods and
// Double24 build their planes directly because their kernels take different arguments or extents.
template <class Px>
ConstPlane<Px> block_source(const ZxrBlitBlock& b) {
  return cplane<Px>(b.source, b.sourceStride, INT_MAX, INT_MAX);
}
template <class Px>
Plane<Px> block_destination(const ZxrBlitBlock& b) {
  return plane<Px>(b.destination, b.destinationStride, b.width, b.height);
}
// The order is start fractions first, then steps, x before y in both pairs, and has to match the
// fields of Steps.
Steps block_steps(const ZxrBlitBlock& b) { return {b.fractionX, b.fractionY, b.stepX, b.stepY}; }

// S and D must be the pixel types the kernel expects. The kernel's outcome is not reported: a
// non-null block gives 0.
template <class S, class D, class Kernel>
HRESULT run(const ZxrBlitBlock* b, Kernel&& kernel) {
  if (b == nullptr) return E_POINTER;
  kernel(block_source<S>(*b), block_destination<D>(*b), block_steps(*b));
  return 0;
}

}  // namespace

HRESULT ZxrRaster::MagnifyBlit24(const ZxrBlitBlock* b) { return run<Px24, Px24>(b, magnify_blit_24); }
HRESULT ZxrRaster::ShrinkBlit24(const ZxrBlitBlock* b) { return run<Px24, Px24>(b, shrink_blit_24); }
HRESULT ZxrRaster::ShrinkWidthNearest24(const ZxrBlitBlock* b) { return run<Px24, Px24>(b, shrink_width_nearest_24); }
HRESULT ZxrRaster::ShrinkHeightNearest24(const ZxrBlitBlock* b) {
  return run<Px24, Px24>(b, shrink_height_nearest_24);
}
HRESULT ZxrRaster::Magnify24(const ZxrBlitBlock* b) { return run<Px24, Px24>(b, magnify_24); }
HRESULT ZxrRaster::ShrinkSmooth24(const ZxrBlitBlock* b) { return run<Px24, Px24>(b, shrink_smooth_24); }
HRESULT ZxrRaster::ShrinkWidth24(const ZxrBlitBlock* b) { return run<Px24, Px24>(b, shrink_width_24); }
HRESULT ZxrRaster::ShrinkHeight24(const ZxrBlitBlock* b) { return run<Px24, Px24>(b, shrink_height_24); }

// The kernel takes the table first, while run passes only planes and steps; the lambda bridges the
// two. Capturing this is fine because run calls it before returning.
HRESULT ZxrRaster::AlphaMagnifyBlit32(const ZxrBlitBlock* b) {
  return run<Px32, Px24>(b, [this](auto s, auto d, Steps st) { alpha_magnify_blit_32(*table_, s, d, st); });
}
HRESULT ZxrRaster::AlphaShrinkBlit32(const ZxrBlitBlock* b) {
  return run<Px32, Px24>(b, [this](auto s, auto d, Steps st) { alpha_shrink_blit_32(*table_, s, d, st); });
}
HRESULT ZxrRaster::AlphaMagnifySmooth32(const ZxrBlitBlock* b) {
  return run<Px32, Px24>(b, [this](auto s, auto d, Steps st) { alpha_magnify_smooth_32(*table_, s, d, st); });
}
HRESULT ZxrRaster::AlphaShrinkSmooth32(const ZxrBlitBlock* b) {
  return run<Px32, Px24>(b, [this](auto s, auto d, Steps st) { alpha_shrink_smooth_32(*table_, s, d, st); });
}
// Here both planes are 32-bit, unlike the alpha blits above, which write to a 24-bit destination.
HRESULT ZxrRaster::ShrinkSmoothCopy32(const ZxrBlitBlock* b) {
  return run<Px32, Px32>(b, [this](auto s, auto d, Steps st) { shrink_smooth_copy_32(*table_, s, d, st); });
}
HRESULT ZxrRaster::ShrinkSmooth32(const ZxrBlitBlock* b) {
  return run<Px32, Px32>(b, [this](auto s, auto d, Steps st) { shrink_smooth_32(*table_, s, d, st); });
}
HRESULT ZxrRaster::Magnify32(const ZxrBlitBlock* b) {
  return run<Px32, Px32>(b, [this](auto s, auto d, Steps st) { magnify_32(*table_, s, d, st); });
}
HRESULT ZxrRaster::ShrinkSmooth24To32(const ZxrBlitBlock* b) {
  return run<Px24, Px32>(b, [this](auto s, auto d, Steps st) { shrink_smooth_24_to_32(*table_, s, d, st); });
}
// Bypasses run because this kernel gets a real source width in place of the unbounded one.
HRESULT ZxrRaster::ShrinkSmoothRgb565ToRgb24(const ZxrBlitBlock* b) {
  if (b == nullptr) return E_POINTER;
  // At most stride / 2 - 1 source pixels of a row are read.
  const int extent = b->sourceStride / 2 - 1;
  // A stride of 64 bytes holds 32 pixels and gives an extent of 31. Rows stay unbounded, so the
  // steps and the destination height must keep to the source's rows.
  shrink_smooth_565_to_24(*table_, cplane<Px16>(b->source, b->sourceStride, extent, INT_MAX),
                          block_destination<Px24>(*b), block_steps(*b));
  return 0;
}

// The ratio is fixed, so the block's fractions and steps are ignored.
HRESULT ZxrRaster::HalveRgb565ToRgb24(const ZxrBlitBlock* b) {
  if (b == nullptr) return E_POINTER;
  halve_565_to_24(block_source<Px16>(*b), block_destination<Px24>(*b));
  return 0;
}

// Width and height are the destination's. The source is taken as half of that, rounded down: a
// width of 7 gives 3 source pixels per row.
HRESULT ZxrRaster::Double24(const BYTE* source, BYTE* destination, LONG width, LONG height, LONG sourceStride,
                            LONG destinationStride) {
  double_24(cplane<Px24>(source, sourceStride, width / 2, height / 2),
            plane<Px24>(destination, destinationStride, width, height));
  return 0;
}

}  // namespace zxr
