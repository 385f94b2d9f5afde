// The two engines under every scaled blit: a destination pixel (row) takes the source pixel
// (row) its axis walk names, either alone (nearest) or mixed with the next one by the walk's
// 8-bit weight (smooth, vertical pass first). A kernel is a choice of walks, mixing forms and a
// row writer; the graphics servers build theirs from these.
//
// A pixel or row whose share of the mix is zero is never read, so a walk that ends on the last
// source pixel with weight 0 stays inside the source. Indices never pass the source plane's
// width or height (the edge is repeated).
#pragma once

#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "zxr/kernels/pixel.h"
#include "zxr/kernels/scale_walk.h"
#include "zxr/kernels/tables.h"

namespace zxr {

// How the current pixel (row) c and the next one n are mixed by the weight w, per byte.
enum class Blend {
  none,                  // c
  weight_tables,         // (c * (255 - w) + n * w) >> 8
  weight_tables_at_zero_c,  // as weight_tables, but w = 0 keeps c exactly
  difference,            // c + (((n - c) * w) >> 8), arithmetic shift
  blend_table,           // table[255 - w][c] + table[w][n]: w weights c
  blend_table_next,      // table[w][c] + table[255 - w][n]: w weights n
};

// Whether n takes part in the mix at weight w; where it does not, the mix of c with itself gives
// the same result.
constexpr bool next_counts(Blend form, unsigned w) {
  switch (form) {
    case Blend::none:
      return false;
    case Blend::blend_table:
      return w != 255;
    default:
      return w != 0;
  }
}

// Calls fn with the per-byte mixing function of `form`, so that a row loop is instantiated once
// per form rather than deciding per byte.
template <class Fn>
decltype(auto) with_blend(Blend form, const BlendTable* t, Fn&& fn) {
  switch (form) {
    case Blend::weight_tables:
      return fn([](unsigned c, unsigned n, unsigned w) { return unsigned((c * (255 - w) + n * w) >> 8); });
    case Blend::weight_tables_at_zero_c:
      return fn([](unsigned c, unsigned n, unsigned w) { return w == 0 ? c : unsigned((c * (255 - w) + n * w) >> 8); });
    case Blend::difference:
      return fn([](unsigned c, unsigned n, unsigned w) {
        return unsigned(int(c) + ((int(n) - int(c)) * int(w) >> 8));
      });
    case Blend::blend_table:
      return fn([t](unsigned c, unsigned n, unsigned w) { return unsigned(t->at(255 - w, c) + t->at(w, n)); });
    case Blend::blend_table_next:
      return fn([t](unsigned c, unsigned n, unsigned w) { return unsigned(t->at(w, c) + t->at(255 - w, n)); });
    case Blend::none:
      break;
  }
  return fn([](unsigned c, unsigned, unsigned) { return c; });
}

// Pixels of the source layout widened to the working layout before mixing.
inline Px24 widen(Px24 p) { return p; }
inline Px32 widen(Px32 p) { return p; }
inline Px24 widen(Px16 p) { return expand565(p.value()); }
template <class S>
using Work = decltype(widen(S{}));

struct SmoothPlan {
  Blend rows = Blend::none;
  Blend pixels = Blend::none;
  const BlendTable* table = nullptr;  // for the blend-table forms
};

namespace detail {

template <class Px, class Mix>
void mix_span(const Px* a, const Px* b, Px* out, std::size_t n, unsigned w, Mix&& mix) {
  const auto* x = reinterpret_cast<const std::uint8_t*>(a);
  const auto* y = reinterpret_cast<const std::uint8_t*>(b);
  auto* o = reinterpret_cast<std::uint8_t*>(out);
  for (std::size_t i = 0; i < n * sizeof(Px); ++i) o[i] = static_cast<std::uint8_t>(mix(x[i], y[i], w));
}

template <class Px, class Mix>
Px mix_pixel(const Px& a, const Px& b, unsigned w, Mix&& mix) {
  Px out;
  mix_span(&a, &b, &out, 1, w, mix);
  return out;
}

}  // namespace detail

// Smooth scaling: for destination row i, source row ytaps[i] (mixed with the row below by the
// row form) is gathered once over the columns the x taps use; each destination pixel j then mixes
// pixel xtaps[j] with the next one by the pixel form. `write(work, dst.row(i))` stores the row.
template <class S, class D, class Write>
void smooth_scale(ConstPlane<S> src, Plane<D> dst, const SmoothPlan& plan, const Taps& xtaps, const Taps& ytaps,
                  Write&& write) {
  if (dst.empty() || src.width <= 0 || src.height <= 0) return;
  using W = Work<S>;
  // Columns read: every tap's pixel and, where it weighs, the next one.
  int columns = 0;
  for (const Tap& t : xtaps) {
    columns = std::max(columns, t.index + 1 + (next_counts(plan.pixels, t.weight) ? 1 : 0));
  }
  columns = std::min(columns, src.width);
  std::vector<W> gathered(static_cast<std::size_t>(columns)), below(gathered.size());
  std::vector<W> out(static_cast<std::size_t>(dst.width));
  // What `gathered` holds: source row `index` mixed by `weight`.
  struct {
    int index = -1;
    unsigned weight = 0;
  } built;
  for (int i = 0; i < dst.height; ++i) {
    const Tap y = ytaps[static_cast<std::size_t>(i)];
    const bool mixed = next_counts(plan.rows, y.weight);
    if (y.index != built.index || (plan.rows != Blend::none && y.weight != built.weight)) {
      const auto a = src.row(y.index);
      for (int k = 0; k < columns; ++k) gathered[static_cast<std::size_t>(k)] = widen(a[static_cast<std::size_t>(k)]);
      if (mixed) {
        const auto b = src.row(clamp_index(std::int64_t{y.index} + 1, src.height));
        for (int k = 0; k < columns; ++k) below[static_cast<std::size_t>(k)] = widen(b[static_cast<std::size_t>(k)]);
      }
      if (plan.rows != Blend::none) {
        // Where the row below does not count, the form is applied to the row with itself.
        with_blend(plan.rows, plan.table, [&](auto mix) {
          detail::mix_span(gathered.data(), mixed ? below.data() : gathered.data(), gathered.data(), gathered.size(),
                           y.weight, mix);
        });
      }
      built.index = y.index;
      built.weight = y.weight;
    }
    with_blend(plan.pixels, plan.table, [&](auto mix) {
      for (std::size_t j = 0; j < out.size(); ++j) {
        const Tap x = xtaps[j];
        const W& c = gathered[static_cast<std::size_t>(std::min(x.index, columns - 1))];
        const W& n = next_counts(plan.pixels, x.weight)
                         ? gathered[static_cast<std::size_t>(std::min(x.index + 1, columns - 1))]
                         : c;
        out[j] = detail::mix_pixel(c, n, x.weight, mix);
      }
    });
    write(std::span<const W>(out), dst.row(i));
  }
}

// Nearest scaling: destination pixel j of row i is source pixel xtaps[j] of row ytaps[i]; a row
// that maps to the same source row as the one before is not gathered again. `write(work, i)`
// stores destination row i.
template <class S, class Write>
void nearest_scale(ConstPlane<S> src, int width, int height, const Taps& xtaps, const Taps& ytaps, Write&& write) {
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

}  // namespace zxr
