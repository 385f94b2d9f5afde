/*
 * Builds a resized copy of a picture in a newly allocated buffer that the caller owns. A plan is
 * worked out first: an optional whole-number box reduction, then a scale direction and 0.32 step
 * for each axis. One template carries out the plan for both pixel layouts, with a small kernel set
 * supplying the layout's routines. Work pictures are allocated only for a box stage or for axes
 * that scale in opposite directions, and they free themselves on return.
 */
#include "resize.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "zxr/kernels/box_reduce.h"
#include "buffers.h"
#include "zxr/kernels/copy_convert.h"
#include "zxr/kernels/scale.h"

namespace zxr {

namespace {

// 2^32, the value 1.0 in 0.32 fixed point.
constexpr double kOne = 4294967296.0;

// NaN, zero and negative values give 0, and anything from 2^32 up gives the largest step, because
// converting an out-of-range double to an unsigned integer is undefined.
std::uint32_t to_step(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= kOne) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(value);
}

AxisScale axis(int from, int to) {
  return to < from ? AxisScale::reduce : to > from ? AxisScale::enlarge : AxisScale::same;
}

// Step of one axis from `from` source pixels to `to` destination pixels.
std::uint32_t axis_step(AxisScale how, int from, int to, bool alphaSteps) {
  switch (how) {
    case AxisScale::same:
      return 0;
    case AxisScale::reduce: {
      // Reducing 100 pixels to 75 gives 0.75 * 2^32 = 0xC0000000.
      if (!alphaSteps) return to_step(static_cast<double>(to) / from * kOne);
      // The 32-bit form reduces by to / (from - 1); a step that reaches 2^32 becomes the largest.
      const std::uint32_t step = from > 1 ? to_step(static_cast<double>(to) / (from - 1) * kOne) : 0;
      // For example 5 to 4 is 4 / 4, exactly 2^32, which to_step has already limited. A zero
      // arises only from a one-pixel source or an empty target.
      return step == 0 ? 0xFFFFFFFFu : step;
    }
    // From 3 pixels to 8 the step is 2 / 8 * 2^32 = 0x40000000; from 1 pixel it is 0.
    case AxisScale::enlarge:
      // The last source pixel lands on the last target pixel; a one-pixel source is repeated.
      return to_step(static_cast<double>(from - 1) / to * kOne);
  }
  return 0;
}

// Owns a work picture and releases it through free_buffer, so the early returns in resize need not
// clean it up.
struct Buffer {
  std::unique_ptr<std::uint8_t, decltype(&free_buffer)> bits{nullptr, &free_buffer};
  bool allocate(int w, int h, int bpp) {
    bits.reset(alloc_buffer(w, h, bpp));
    return bits != nullptr;
  }
};

template <class Px>
Plane<Px> result_plane(std::uint8_t* bits, int w, int h, bool bottomUp) {
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(w) * static_cast<std::ptrdiff_t>(sizeof(Px));
  // The base moves to the last row in memory and the stride turns negative, so the kernels still
  // write row 0 first. With stride 12 and 3 rows, row 0 starts at byte 24.
  if (bottomUp && h > 0) return plane<Px>(bits + (h - 1) * stride, -stride, w, h);
  return plane<Px>(bits, stride, w, h);
}

template <class Px>
ConstPlane<Px> as_const(Plane<Px> p) {
  return {p.base, p.stride, p.width, p.height};
}

// The kernels of one pixel layout.
struct Kernels24 {
  void box(ConstPlane<Px24> s, Plane<Px24> d, int m) const { reduce_box_24(s, d, m); }
  // Testing p.x alone is enough, because resize calls this only when both axes scale in the same
  // direction.
  void both(ConstPlane<Px24> s, Plane<Px24> d, const ResizePlan& p) const {
    if (p.x == AxisScale::reduce) shrink_smooth_24(s, d, {0, 0, p.stepX, p.stepY});
    else magnify_24(s, d, {0, 0, p.stepX, p.stepY});
  }
  void width(ConstPlane<Px24> s, Plane<Px24> d, AxisScale how, std::uint32_t step) const {
    if (how == AxisScale::reduce) shrink_width_24(s, d, {0, 0, step, 0});
    else magnify_width_24(s, d, {0, 0, step, 0});
  }
  void height(ConstPlane<Px24> s, Plane<Px24> d, AxisScale how, std::uint32_t step) const {
    if (how == AxisScale::reduce) shrink_height_24(s, d, {0, 0, 0, step});
    else magnify_height_24(s, d, {0, 0, 0, step});
  }
};

// Keeps a reference to the blend table, which must outlive the object.
struct Kernels32 {
  const BlendTable& t;
  void box(ConstPlane<Px32> s, Plane<Px32> d, int m) const { reduce_box_32(s, d, m); }
  void both(ConstPlane<Px32> s, Plane<Px32> d, const ResizePlan& p) const {
    if (p.x == AxisScale::reduce) shrink_smooth_32(t, s, d, {0, 0, p.stepX, p.stepY});
    else magnify_32(t, s, d, {0, 0, p.stepX, p.stepY});
  }
  void width(ConstPlane<Px32> s, Plane<Px32> d, AxisScale how, std::uint32_t step) const {
    scale_width_32(t, s, d, {0, 0, step, 0}, how == AxisScale::enlarge);
  }
  void height(ConstPlane<Px32> s, Plane<Px32> d, AxisScale how, std::uint32_t step) const {
    scale_height_32(t, s, d, {0, 0, 0, step}, how == AxisScale::enlarge);
  }
};

template <class Px, class K>
std::uint8_t* resize(const K& k, ConstPlane<Px> src, int c, int d, bool bottomUp, bool alphaSteps) {
  std::uint8_t* result = alloc_buffer(c, d, sizeof(Px));
  if (result == nullptr) return nullptr;
  const Plane<Px> out = result_plane<Px>(result, c, d, bottomUp);
  // A buffer is still returned when the source is empty, but no pixel is written to it here.
  if (out.empty() || src.empty()) return result;

  const ResizePlan p = plan_resize(src.width, src.height, c, d, alphaSteps);
  Buffer box, middle;
  ConstPlane<Px> cur = src;
  if (p.boxFactor > 1) {
    if (p.boxIntoResult) {
      k.box(src, out, p.boxFactor);
      return result;
    }
    // result is still a raw pointer, so it has to be freed by hand on this path and on the one for
    // middle.
    if (!box.allocate(p.boxWidth, p.boxHeight, sizeof(Px))) return free_buffer(result), nullptr;
    // Work pictures are top-down whatever bottomUp says; only out carries the requested row order.
    const Plane<Px> boxed = result_plane<Px>(box.bits.get(), p.boxWidth, p.boxHeight, false);
    k.box(src, boxed, p.boxFactor);
    cur = as_const(boxed);
  }
  const bool xs = p.x != AxisScale::same, ys = p.y != AxisScale::same;
  if (xs && ys && p.x == p.y) {
    k.both(cur, out, p);
  } else if (xs && ys) {
    // One axis grows while the other shrinks: the reducing axis first, through a work picture.
    const bool widthFirst = p.x == AxisScale::reduce;
    // The middle picture has one axis finished: 100 x 50 to 60 x 80 goes through 60 x 50.
    const int mw = widthFirst ? c : cur.width, mh = widthFirst ? cur.height : d;
    if (!middle.allocate(mw, mh, sizeof(Px))) return free_buffer(result), nullptr;
    const Plane<Px> mid = result_plane<Px>(middle.bits.get(), mw, mh, false);
    if (widthFirst) {
      k.width(cur, mid, p.x, p.stepX);
      k.height(as_const(mid), out, p.y, p.stepY);
    } else {
      k.height(cur, mid, p.y, p.stepY);
      k.width(as_const(mid), out, p.x, p.stepX);
    }
  } else if (xs) {
    k.width(cur, out, p.x, p.stepX);
  } else if (ys) {
    k.height(cur, out, p.y, p.stepY);
  } else {
    // Equal sizes still need a copy through out, which may reverse the row order.
    copy_plane(cur, out);
  }
  return result;
}

}  // namespace

ResizePlan plan_resize(int a, int b, int c, int d, bool alphaSteps) {
  ResizePlan p;
  int w = a, h = b;
  // A box stage needs both axes to shrink; the positive checks also prevent division by zero.
  if (c > 0 && d > 0 && c < a && d < b) {
    // The smaller ratio keeps the box result from falling below the target on either axis. For
    // 1000 x 500 to 300 x 200, m = min(3, 2) = 2 gives 500 x 250, and the second stage reduces the
    // rest.
    const int m = std::min(a / c, b / d);
    if (m >= 2) {
      p.boxFactor = m;
      // w and h take over the box size so that directions and steps below describe the picture the
      // second stage really reads.
      p.boxWidth = w = a / m;
      p.boxHeight = h = b / m;
      p.boxIntoResult = w == c && h == d;
    }
  }
  p.x = axis(w, c);
  p.y = axis(h, d);
  p.stepX = axis_step(p.x, w, c, alphaSteps);
  p.stepY = axis_step(p.y, h, d, alphaSteps);
  return p;
}

std::uint8_t* resize_image_24(ConstPlane<Px24> src, int width, int height, bool bottomUp) {
  return resize<Px24>(Kernels24{}, src, width, height, bottomUp, false);
}

std::uint8_t* resize_image_32(const BlendTable& t, ConstPlane<Px32> src, int width, int height, bool bottomUp) {
  return resize<Px32>(Kernels32{t}, src, width, height, bottomUp, true);
}

}  // namespace zxr
