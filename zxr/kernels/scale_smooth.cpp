// Smooth (two-tap) scaling. Every kernel combines, per destination pixel, the current and the
// next source pixel of the current and the next source row; the taps come from the axis walks
// and the combination from one of three per-channel forms:
//   weight tables:  (current * (255 - w) + next * w) >> 8
//   difference:     current + (((next - current) * w) >> 8), arithmetic shift
//   blend table:    table[255 - w][current] + table[w][next]  (w weights the current pixel)
#include <cstring>
#include <vector>

#include "composite.h"
#include "copy_convert.h"
#include "scale.h"
#include "scale_walk.h"

namespace zxr {

namespace {

enum class Form { none, weight_tables, difference, blend_table };

template <class Px, class F>
Px map_bytes(const Px& a, const Px& b, F&& f) {
  std::uint8_t x[sizeof(Px)], y[sizeof(Px)], out[sizeof(Px)];
  std::memcpy(x, &a, sizeof(Px));
  std::memcpy(y, &b, sizeof(Px));
  for (std::size_t i = 0; i < sizeof(Px); ++i) out[i] = f(x[i], y[i]);
  Px p;
  std::memcpy(&p, out, sizeof(Px));
  return p;
}

template <class Px>
Px combine(Form form, const BlendTable* t, const Px& current, const Px& next, unsigned w) {
  switch (form) {
    case Form::none:
      return current;
    case Form::weight_tables:
      return map_bytes(current, next, [w](unsigned c, unsigned n) {
        return static_cast<std::uint8_t>((c * (255 - w) + n * w) >> 8);
      });
    case Form::difference:
      return map_bytes(current, next, [w](int c, int n) {
        return static_cast<std::uint8_t>(c + (((n - c) * static_cast<int>(w)) >> 8));
      });
    case Form::blend_table:
      return map_bytes(current, next, [t, w](unsigned c, unsigned n) {
        return static_cast<std::uint8_t>(t->at(255 - w, c) + t->at(w, n));
      });
  }
  return current;
}

struct Plan {
  Form rows;
  Form pixels;
  const BlendTable* table;
};

// Pixels of the source layout widened to the working layout before blending.
inline Px24 widen(Px24 p) { return p; }
inline Px32 widen(Px32 p) { return p; }
inline Px24 widen(Px16 p) { return expand565(p.value()); }

template <class S>
using Work = decltype(widen(S{}));

// Fills the work row of destination row `tap` from the source, using the x taps.
template <class S>
void build_work_row(ConstPlane<S> src, const Plan& plan, const Tap& ytap, const Taps& xtaps,
                    std::vector<Work<S>>& work) {
  const auto a = src.row(ytap.index);
  const bool useNextRow = plan.rows != Form::none;
  const auto b = src.row(useNextRow ? clamp_index(std::int64_t{ytap.index} + 1, src.height) : ytap.index);
  auto sample = [&](int k) {
    return combine<Work<S>>(plan.rows, plan.table, widen(a[static_cast<std::size_t>(k)]),
                            widen(b[static_cast<std::size_t>(k)]), ytap.weight);
  };
  for (std::size_t j = 0; j < xtaps.size(); ++j) {
    const Tap& x = xtaps[j];
    const Work<S> current = sample(x.index);
    if (plan.pixels == Form::none) {
      work[j] = current;
    } else {
      const Work<S> next = sample(clamp_index(std::int64_t{x.index} + 1, src.width));
      work[j] = combine<Work<S>>(plan.pixels, plan.table, current, next, x.weight);
    }
  }
}

template <class S, class D, class Write>
void smooth_scale(ConstPlane<S> src, Plane<D> dst, const Plan& plan, const Taps& xtaps, const Taps& ytaps,
                  Write&& write) {
  if (dst.empty() || src.width <= 0 || src.height <= 0) return;
  std::vector<Work<S>> work(static_cast<std::size_t>(dst.width));
  for (int i = 0; i < dst.height; ++i) {
    build_work_row(src, plan, ytaps[static_cast<std::size_t>(i)], xtaps, work);
    write(std::span<const Work<S>>(work), dst.row(i));
  }
}

auto store = [](auto work, auto row) { copy_row<typename decltype(row)::value_type>(work, row); };

std::uint32_t nonzero_step(std::uint32_t step) { return step == 0 ? 0xFFFFFFFFu : step; }

}  // namespace

void magnify_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Form::weight_tables, Form::weight_tables, nullptr},
               magnify_walk(s.fractionX, s.stepX, dst.width, src.width),
               magnify_walk(s.fractionY, s.stepY, dst.height, src.height), store);
}

void shrink_smooth_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Form::weight_tables, Form::difference, nullptr},
               shrink_smooth_walk(s.fractionX, s.stepX, dst.width, src.width),
               shrink_smooth_walk(s.fractionY, s.stepY, dst.height, src.height), store);
}

void shrink_width_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Form::none, Form::difference, nullptr},
               shrink_smooth_walk(s.fractionX, s.stepX, dst.width, src.width),
               identity_walk(dst.height, src.height), store);
}

void shrink_height_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Form::weight_tables, Form::none, nullptr}, identity_walk(dst.width, src.width),
               shrink_smooth_walk(s.fractionY, s.stepY, dst.height, src.height), store);
}

void magnify_width_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Form::none, Form::weight_tables, nullptr},
               magnify_walk(s.fractionX, s.stepX, dst.width, src.width), identity_walk(dst.height, src.height),
               store);
}

void magnify_height_24(ConstPlane<Px24> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Form::weight_tables, Form::none, nullptr}, identity_walk(dst.width, src.width),
               magnify_walk(s.fractionY, s.stepY, dst.height, src.height), store);
}

void alpha_magnify_smooth_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Form::weight_tables, Form::weight_tables, &t},
               magnify_walk(s.fractionX, s.stepX, dst.width, src.width),
               magnify_walk(s.fractionY, s.stepY, dst.height, src.height),
               [&t](std::span<const Px32> work, std::span<Px24> row) { alpha_blit_row(t, work, row); });
}

void alpha_shrink_smooth_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Form::blend_table, Form::blend_table, &t},
               shrink_smooth_walk(s.fractionX, s.stepX, dst.width, src.width),
               shrink_smooth_walk(s.fractionY, s.stepY, dst.height, src.height),
               [&t](std::span<const Px32> work, std::span<Px24> row) { alpha_blit_row(t, work, row); });
}

void shrink_smooth_copy_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s) {
  smooth_scale(src, dst, {Form::blend_table, Form::blend_table, &t},
               shrink_smooth_walk(s.fractionX, s.stepX, dst.width, src.width),
               shrink_smooth_walk(s.fractionY, s.stepY, dst.height, src.height), store);
}

void shrink_smooth_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s) {
  smooth_scale(src, dst, {Form::blend_table, Form::blend_table, &t},
               shrink_smooth_walk(s.fractionX, nonzero_step(s.stepX), dst.width, src.width),
               shrink_smooth_walk(s.fractionY, nonzero_step(s.stepY), dst.height, src.height),
               [&t](std::span<const Px32> work, std::span<Px32> row) { blit_alpha_32_to_32_row(t, work, row); });
}

void magnify_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s) {
  smooth_scale(src, dst, {Form::blend_table, Form::blend_table, &t},
               magnify_walk(s.fractionX, s.stepX, dst.width, src.width),
               magnify_walk(s.fractionY, s.stepY, dst.height, src.height),
               [&t](std::span<const Px32> work, std::span<Px32> row) { blit_alpha_32_to_32_row(t, work, row); });
}

void scale_width_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s, bool enlarge) {
  smooth_scale(src, dst, {Form::none, Form::blend_table, &t},
               enlarge ? magnify_walk(s.fractionX, s.stepX, dst.width, src.width)
                       : shrink_smooth_walk(s.fractionX, nonzero_step(s.stepX), dst.width, src.width),
               identity_walk(dst.height, src.height),
               [&t](std::span<const Px32> work, std::span<Px32> row) { blit_alpha_32_to_32_row(t, work, row); });
}

void scale_height_32(const BlendTable& t, ConstPlane<Px32> src, Plane<Px32> dst, Steps s, bool enlarge) {
  smooth_scale(src, dst, {Form::blend_table, Form::none, &t}, identity_walk(dst.width, src.width),
               enlarge ? magnify_walk(s.fractionY, s.stepY, dst.height, src.height)
                       : shrink_smooth_walk(s.fractionY, nonzero_step(s.stepY), dst.height, src.height),
               [&t](std::span<const Px32> work, std::span<Px32> row) { blit_alpha_32_to_32_row(t, work, row); });
}

void shrink_smooth_24_to_32(const BlendTable& t, ConstPlane<Px24> src, Plane<Px32> dst, Steps s) {
  smooth_scale(src, dst, {Form::blend_table, Form::blend_table, &t},
               shrink_smooth_walk(s.fractionX, s.stepX, dst.width, src.width),
               shrink_smooth_walk(s.fractionY, s.stepY, dst.height, src.height),
               [](std::span<const Px24> work, std::span<Px32> row) { convert_row_24_to_argb32(work, row); });
}

void shrink_smooth_565_to_24(const BlendTable& t, ConstPlane<Px16> src, Plane<Px24> dst, Steps s) {
  smooth_scale(src, dst, {Form::blend_table, Form::blend_table, &t},
               shrink_smooth_walk(s.fractionX, nonzero_step(s.stepX), dst.width, src.width),
               shrink_smooth_walk(s.fractionY, nonzero_step(s.stepY), dst.height, src.height), store);
}

}  // namespace zxr
