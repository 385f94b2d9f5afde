// Nearest-pixel scaling: each destination pixel takes the source pixel its axis walks pick.
// A destination row that maps to the same source row as the one before is copied from it.
#include <vector>

#include "composite.h"
#include "copy_convert.h"
#include "scale.h"
#include "scale_walk.h"

namespace zxr {

namespace {

template <class S, class Write>
void nearest_scale(ConstPlane<S> src, int width, int height, const Taps& xtaps, const Taps& ytaps,
                   Write&& write) {
  if (width <= 0 || height <= 0 || src.width <= 0 || src.height <= 0) return;
  std::vector<S> work(static_cast<std::size_t>(width));
  int built = -1;
  for (int i = 0; i < height; ++i) {
    const int r = ytaps[static_cast<std::size_t>(i)].index;
    if (r != built) {
      const auto row = src.row(r);
      for (std::size_t j = 0; j < work.size(); ++j) work[j] = row[static_cast<std::size_t>(xtaps[j].index)];
      built = r;
    }
    write(std::span<const S>(work), i);
  }
}

auto storer(Plane<Px24> dst) {
  return [dst](std::span<const Px24> work, int i) { copy_row<Px24>(work, dst.row(i)); };
}
auto alpha_compositor(const BlendTable& t, Plane<Px24> dst) {
  return [&t, dst](std::span<const Px32> work, int i) { alpha_blit_row(t, work, dst.row(i)); };
}

}  // namespace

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

void alpha_shrink_blit_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px24> dst, Steps s) {
  nearest_scale(src, dst.width, dst.height, shrink_additive_walk(s.fractionX, s.stepX, dst.width, src.width),
                shrink_additive_walk(s.fractionY, s.stepY, dst.height, src.height), alpha_compositor(t, dst));
}

void shrink_width_nearest_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  nearest_scale(src, dst.width, dst.height, shrink_nearest_walk(s.fractionX, s.stepX, dst.width, src.width),
                identity_walk(dst.height, src.height), storer(dst));
}

void shrink_height_nearest_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  nearest_scale(src, dst.width, dst.height, identity_walk(dst.width, src.width),
                shrink_rows_nearest_walk(s.fractionY, s.stepY, dst.height, src.height), storer(dst));
}

}  // namespace zxr
