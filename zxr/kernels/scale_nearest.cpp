// Nearest-pixel scaling: the scaling engine's nearest form with each kernel's axis walks.
#include "zxr/kernels/composite.h"
#include "zxr/kernels/copy_convert.h"
#include "zxr/kernels/scale.h"
#include "zxr/kernels/scale_engine.h"

namespace zxr {

namespace {

// Captures the plane by value, but a plane only describes memory, so rows are still written into
// the caller's picture.
auto storer(Plane<Px24> dst) {
  return [dst](std::span<const Px24> work, int i) { copy_row<Px24>(work, dst.row(i)); };
}
// The table is captured by reference, so the compositor must not be kept beyond the call that made
// it. Rows pass through alpha_blit_row instead of being copied.
auto alpha_compositor(const BlendTable& t, Plane<Px24> dst) {
  return [&t, dst](std::span<const Px32> work, int i) { alpha_blit_row(t, work, dst.row(i)); };
}

}  // namespace

// Each walk takes its start fraction, step, target length and source length, in that order.
void magnify_blit_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  nearest_scale(src, dst.width, dst.height, magnify_walk(s.fractionX, s.stepX, dst.width, src.width),
                magnify_walk(s.fractionY, s.stepY, dst.height, src.height), storer(dst));
}

void shrink_blit_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  nearest_scale(src, dst.width, dst.height, shrink_nearest_walk(s.fractionX, s.stepX, dst.width, src.width),
                shrink_nearest_walk(s.fractionY, s.stepY, dst.height, src.height), storer(dst));
}

void alpha_magnify_blit_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px24> dst, Steps s) {
  nearest_scale(src, dst.width, dst.height, magnify_walk(s.fractionX, s.stepX, dst.width, src.width),
                magnify_walk(s.fractionY, s.stepY, dst.height, src.height), alpha_compositor(t, dst));
}

// Both axes use the additive walk where shrink_blit_24 uses shrink_nearest_walk; do not swap them
// without checking which source pixels each selects.
void alpha_shrink_blit_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px24> dst, Steps s) {
  nearest_scale(src, dst.width, dst.height, shrink_additive_walk(s.fractionX, s.stepX, dst.width, src.width),
                shrink_additive_walk(s.fractionY, s.stepY, dst.height, src.height), alpha_compositor(t, dst));
}

// fractionY and stepY are ignored: rows go through the identity walk.
void shrink_width_nearest_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  nearest_scale(src, dst.width, dst.height, shrink_nearest_walk(s.fractionX, s.stepX, dst.width, src.width),
                identity_walk(dst.height, src.height), storer(dst));
}

// Here the X members are ignored. The row walk is shrink_rows_nearest_walk, not the
// shrink_nearest_walk that shrink_blit_24 uses for its rows.
void shrink_height_nearest_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  nearest_scale(src, dst.width, dst.height, identity_walk(dst.width, src.width),
                shrink_rows_nearest_walk(s.fractionY, s.stepY, dst.height, src.height), storer(dst));
}

}  // namespace zxr
