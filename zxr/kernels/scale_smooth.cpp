// Smooth (two-tap) scaling: each kernel is the scaling engine with its axis walks, mixing forms
// (weight tables, difference, blend table) and row writer.
#include "zxr/kernels/composite.h"
#include "zxr/kernels/copy_convert.h"
#include "zxr/kernels/scale.h"
#include "zxr/kernels/scale_engine.h"

namespace zxr {

namespace {

// The pixel type comes from the destination row, so one lambda serves both 24-bit and 32-bit
// targets.
auto store = [](auto work, auto row) { copy_row<typename decltype(row)::value_type>(work, row); };

// A full step of 1.0 is 2^32, which wraps to 0 in 32 bits; the largest value stands in for it, so
// a reducing walk does not receive a zero step.
std::uint32_t nonzero_step(std::uint32_t step) { return step == 0 ? 0xFFFFFFFFu : step; }

}  // namespace

// In the braces the first form mixes rows and the second mixes columns, while the walks come in
// the opposite order, X before Y. The null means that neither form uses a blend table.
void magnify_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Blend::weight_tables, Blend::weight_tables, nullptr},
               magnify_walk(s.fractionX, s.stepX, dst.width, src.width),
               magnify_walk(s.fractionY, s.stepY, dst.height, src.height), store);
}

// Rows mix through weight tables but columns by difference. shrink_height_24 and shrink_width_24
// use the same form for their axis, so a change here should be matched there.
void shrink_smooth_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Blend::weight_tables, Blend::difference, nullptr},
               shrink_smooth_walk(s.fractionX, s.stepX, dst.width, src.width),
               shrink_smooth_walk(s.fractionY, s.stepY, dst.height, src.height), store);
}

// Blend::none belongs with the identity walk on the same axis; change the two together. The Y
// members of s are not read.
void shrink_width_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Blend::none, Blend::difference, nullptr},
               shrink_smooth_walk(s.fractionX, s.stepX, dst.width, src.width),
               identity_walk(dst.height, src.height), store);
}

// The counterpart for rows: columns pass straight through and the X members of s are not read.
void shrink_height_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Blend::weight_tables, Blend::none, nullptr}, identity_walk(dst.width, src.width),
               shrink_smooth_walk(s.fractionY, s.stepY, dst.height, src.height), store);
}

// Unlike shrink_width_24, columns mix through weight tables, as they do in magnify_24.
void magnify_width_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Blend::none, Blend::weight_tables, nullptr},
               magnify_walk(s.fractionX, s.stepX, dst.width, src.width), identity_walk(dst.height, src.height),
               store);
}

// Uses the same row form as magnify_24, with the columns left unmixed.
void magnify_height_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Blend::weight_tables, Blend::none, nullptr}, identity_walk(dst.width, src.width),
               magnify_walk(s.fractionY, s.stepY, dst.height, src.height), store);
}

// Mixing uses weight tables even though a blend table is passed; the row writer needs t as well,
// to put the mixed 32-bit row onto the 24-bit target.
void alpha_magnify_smooth_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Blend::weight_tables, Blend::weight_tables, &t},
               magnify_walk(s.fractionX, s.stepX, dst.width, src.width),
               magnify_walk(s.fractionY, s.stepY, dst.height, src.height),
               [&t](std::span<const Px32> work, std::span<Px24> row) { alpha_blit_row(t, work, row); });
}

// Unlike the magnifying form, both axes mix through the blend table. Steps are passed on as given,
// so a zero is not replaced here.
void alpha_shrink_smooth_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Blend::blend_table, Blend::blend_table, &t},
               shrink_smooth_walk(s.fractionX, s.stepX, dst.width, src.width),
               shrink_smooth_walk(s.fractionY, s.stepY, dst.height, src.height),
               [&t](std::span<const Px32> work, std::span<Px24> row) { alpha_blit_row(t, work, row); });
}

// Differs from shrink_smooth_32 in two ways: finished rows are copied unchanged instead of going
// through blit_alpha_32_to_32_row, and zero steps are not replaced.
void shrink_smooth_copy_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s) {
  smooth_scale(src, dst, {Blend::blend_table, Blend::blend_table, &t},
               shrink_smooth_walk(s.fractionX, s.stepX, dst.width, src.width),
               shrink_smooth_walk(s.fractionY, s.stepY, dst.height, src.height), store);
}

// The step replacement matters for direct callers; plans made with alphaSteps already turn a zero
// reducing step into the largest one.
void shrink_smooth_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s) {
  smooth_scale(src, dst, {Blend::blend_table, Blend::blend_table, &t},
               shrink_smooth_walk(s.fractionX, nonzero_step(s.stepX), dst.width, src.width),
               shrink_smooth_walk(s.fractionY, nonzero_step(s.stepY), dst.height, src.height),
               [&t](std::span<const Px32> work, std::span<Px32> row) { blit_alpha_32_to_32_row(t, work, row); });
}

// Zero steps must stay zero here: when enlarging, a one-pixel source has step 0, meaning that the
// pixel repeats.
void magnify_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s) {
  smooth_scale(src, dst, {Blend::blend_table, Blend::blend_table, &t},
               magnify_walk(s.fractionX, s.stepX, dst.width, src.width),
               magnify_walk(s.fractionY, s.stepY, dst.height, src.height),
               [&t](std::span<const Px32> work, std::span<Px32> row) { blit_alpha_32_to_32_row(t, work, row); });
}

// Only the reducing branch replaces a zero step, because for enlarging zero is a valid step that
// repeats a single source column. Only the X members of s are used.
void scale_width_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s, bool enlarge) {
  smooth_scale(src, dst, {Blend::none, Blend::blend_table, &t},
               enlarge ? magnify_walk(s.fractionX, s.stepX, dst.width, src.width)
                       : shrink_smooth_walk(s.fractionX, nonzero_step(s.stepX), dst.width, src.width),
               identity_walk(dst.height, src.height),
               [&t](std::span<const Px32> work, std::span<Px32> row) { blit_alpha_32_to_32_row(t, work, row); });
}

// The row counterpart of scale_width_32, with the same treatment of zero steps; only the Y members
// of s are used.
void scale_height_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s, bool enlarge) {
  smooth_scale(src, dst, {Blend::blend_table, Blend::none, &t}, identity_walk(dst.width, src.width),
               enlarge ? magnify_walk(s.fractionY, s.stepY, dst.height, src.height)
                       : shrink_smooth_walk(s.fractionY, nonzero_step(s.stepY), dst.height, src.height),
               [&t](std::span<const Px32> work, std::span<Px32> row) { blit_alpha_32_to_32_row(t, work, row); });
}

// Mixing works on 24-bit pixels, and the finished row is widened to 32 bits only when it is
// written, so no alpha takes part in the mixing.
void shrink_smooth_24_to_32(const BlendTable& t, ConstPlane<Px24> src, Plane<Px32> dst, Steps s) {
  smooth_scale(src, dst, {Blend::blend_table, Blend::blend_table, &t},
               shrink_smooth_walk(s.fractionX, s.stepX, dst.width, src.width),
               shrink_smooth_walk(s.fractionY, s.stepY, dst.height, src.height),
               [](std::span<const Px24> work, std::span<Px32> row) { convert_row_24_to_argb32(work, row); });
}

// store copies 24-bit pixels, so the 5-6-5 source must already be expanded when a row reaches it.
// Zero steps are replaced on both axes, unlike in shrink_smooth_24.
void shrink_smooth_565_to_24(const BlendTable& t, ConstPlane<Px16> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Blend::blend_table, Blend::blend_table, &t},
               shrink_smooth_walk(s.fractionX, nonzero_step(s.stepX), dst.width, src.width),
               shrink_smooth_walk(s.fractionY, nonzero_step(s.stepY), dst.height, src.height), store);
}

}  // namespace zxr
