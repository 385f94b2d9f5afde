// Scaled blits: nearest and smooth (two-tap) reduction and enlargement, and the fixed 2x
// kernels. `src` describes the source from its first pixel; its width and height are the
// pixels and rows that exist there (taps never go past them). `dst` is the area to write.
#pragma once

#include <cstdint>

#include "zxr/kernels/pixel.h"
#include "zxr/kernels/tables.h"

namespace zxr {

// Start phases and steps, unsigned 0.32 fixed point.
struct Steps {
  std::uint32_t fractionX = 0;
  std::uint32_t fractionY = 0;
  std::uint32_t stepX = 0;
  std::uint32_t stepY = 0;
};

// Nearest.
void magnify_blit_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s);
void shrink_blit_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s);
void alpha_magnify_blit_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px24> dst, Steps s);
void alpha_shrink_blit_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px24> dst, Steps s);
void shrink_width_nearest_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s);
void shrink_height_nearest_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s);

// Smooth.
void magnify_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s);
void shrink_smooth_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s);
void shrink_width_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s);
void shrink_height_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s);
void alpha_magnify_smooth_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px24> dst, Steps s);
void alpha_shrink_smooth_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px24> dst, Steps s);
void shrink_smooth_copy_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s);
void shrink_smooth_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s);
void magnify_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s);
void shrink_smooth_24_to_32(const BlendTable& t, ConstPlane<Px24> src, Plane<Px32> dst, Steps s);
void shrink_smooth_565_to_24(const BlendTable& t, ConstPlane<Px16> src, Plane<Px24> dst, Steps s);

// One axis only, for the resizers: smooth enlargement of the width (weight tables) or of the
// height, and the blend-table forms on 32-bit pixels.
void magnify_width_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s);
void magnify_height_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s);
void scale_width_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s, bool enlarge);
void scale_height_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s, bool enlarge);

// Fixed factors. `dst` is twice (or half) the source in both axes.
void halve_565_to_24(ConstPlane<Px16> src, Plane<Px24> dst);
void double_24(ConstPlane<Px24> src, Plane<Px24> dst);

}  // namespace zxr
