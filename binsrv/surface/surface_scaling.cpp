// The block scalers and box reductions of 24-bit and 32-bit pictures.
#include "kernels/box_average.h"
#include "kernels/linear_scale.h"
#include "kernels/linear_scale_rows.h"
#include "norv/vector_paths.h"
#include "surface/bitmap_surface_object.h"
#include "surface/blocks.h"

namespace binsrv {

using zxr::Px24;
using zxr::Px32;

namespace {

// The pixel types come from the caller as S and D, and the kernel sees typed planes instead of the
// block. A null block returns E_POINTER before the kernel is called, so a kernel may rely on
// having one.
template <class S, class D, class Kernel>
HRESULT run(const BlitBlock* b, Kernel&& kernel) {
  if (b == nullptr) return E_POINTER;
  kernel(block_source<S>(*b), block_destination<D>(*b), block_steps(*b));
  return S_OK;
}

// The box factor N sits in the x step; the source block of each output pixel is N x N.
template <class Px>
HRESULT box(const BlitBlock* b, zxr::BoxAverage average) {
  if (b == nullptr) return E_POINTER;
  // The step is used here as a plain integer, not as a fixed-point fraction: 3 averages blocks of
  // 3 x 3 source pixels.
  const auto factor = static_cast<int>(b->stepX);
  const auto reduce = [&](auto reducer) {
    reducer(block_source<Px>(*b), block_destination<Px>(*b), factor, average);
  };
  // Decided at compile time, so the 24-bit reducers are not instantiated with 32-bit planes.
  if constexpr (sizeof(Px) == 3) {
    // ResizeImage24 picks the halving kernel under the same condition; change both together, or
    // the two entry points may round a halving differently.
    if (factor == 2 && norv::vector_paths()) halve_box_24(block_source<Px>(*b), block_destination<Px>(*b));
    else reduce(zxr::reduce_box_24);
  } else {
    reduce(zxr::reduce_box_32);
  }
  return S_OK;
}

}  // namespace

HRESULT BitmapSurface::ShrinkBlit24(const BlitBlock* b) {
  return run<Px24, Px24>(b, [this](auto s, auto d, zxr::Steps st) { shrink_blit_24(table_, s, d, st); });
}
// The lambda runs before run() returns, so the captured this stays valid, and blend_ is
// dereferenced only once the block is known to be non-null.
HRESULT BitmapSurface::ShrinkLinear24(const BlitBlock* b) {
  return run<Px24, Px24>(b, [this](auto s, auto d, zxr::Steps st) { shrink_linear_24(table_, *blend_, s, d, st); });
}
HRESULT BitmapSurface::MagnifyLinear24(const BlitBlock* b) {
  return run<Px24, Px24>(b, [this](auto s, auto d, zxr::Steps st) { magnify_linear_24(table_, *blend_, s, d, st); });
}
HRESULT BitmapSurface::MagnifyBlit24(const BlitBlock* b) { return run<Px24, Px24>(b, magnify_blit_24); }
HRESULT BitmapSurface::ShrinkWidthLinear24(const BlitBlock* b) { return run<Px24, Px24>(b, zxr::shrink_width_24); }
HRESULT BitmapSurface::ShrinkHeightLinear24(const BlitBlock* b) {
  return run<Px24, Px24>(b,
                         [this](auto s, auto d, zxr::Steps st) { shrink_height_linear_24(table_, *blend_, s, d, st); });
}
HRESULT BitmapSurface::ShrinkWidthBlit24(const BlitBlock* b) { return run<Px24, Px24>(b, zxr::shrink_width_nearest_24); }
HRESULT BitmapSurface::ShrinkHeightBlit24(const BlitBlock* b) {
  return run<Px24, Px24>(b, zxr::shrink_height_nearest_24);
}
HRESULT BitmapSurface::ReduceByN24(const BlitBlock* b) { return box<Px24>(b, box_average_24); }
HRESULT BitmapSurface::ReduceByN32(const BlitBlock* b) { return box<Px32>(b, box_average_32); }

// Compositing mixes with what the destination already holds, so the caller must prepare those
// pixels; ResizeImage32 starts from zeros for this reason.
HRESULT BitmapSurface::ShrinkComposite32(const BlitBlock* b) {
  return run<Px32, Px32>(b, [this](auto s, auto d, zxr::Steps st) { shrink_composite_32(*blend_, s, d, st); });
}
HRESULT BitmapSurface::MagnifyComposite32(const BlitBlock* b) {
  return run<Px32, Px32>(b, [this](auto s, auto d, zxr::Steps st) { magnify_composite_32(*blend_, s, d, st); });
}
// Source and destination pixel types differ here, so the two planes have different pixel sizes.
HRESULT BitmapSurface::MagnifyLinear24To32(const BlitBlock* b) {
  return run<Px24, Px32>(b, [this](auto s, auto d, zxr::Steps st) { magnify_linear_24_to_32(*blend_, s, d, st); });
}

}  // namespace binsrv
