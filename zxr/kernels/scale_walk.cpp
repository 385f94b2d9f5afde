/*
 * Turns a 32-bit fixed-point fraction and step into taps, one per destination pixel: a clamped
 * source index and the top eight bits of the fraction, or zero where whole pixels are picked. The
 * walkers carry an index and an accumulator; the stepping and picking helpers run them to fill a
 * list, while the row and identity walks use loops of their own. `walk_to` runs the same walkers
 * without a source limit, or uses a closed form, to find the state after a number of destination
 * pixels.
 */
#include "zxr/kernels/scale_walk.h"

#include <limits>

namespace zxr {

namespace {

// One whole source pixel. Accumulators are 64-bit so that a sum can pass this value before it is
// wrapped back below it.
constexpr std::uint64_t kOne = std::uint64_t{1} << 32;
constexpr std::int64_t kUnbounded = std::numeric_limits<std::int64_t>::max();

std::uint8_t top_byte(std::uint64_t acc) { return static_cast<std::uint8_t>((acc >> 24) & 0xFF); }

// Each walker holds exactly the state its walk carries from one destination pixel to the
// next (source index and accumulator), so a walk started from that state continues the whole
// walk seamlessly; `walk_to` relies on this.
class MagnifyWalker {
 public:
  // With fraction 0 and step 0x80000000 the taps are (0, 0), (0, 128), (1, 0), (1, 128). The step
  // is below kOne, so a single subtraction brings the accumulator back into range.
  MagnifyWalker(std::uint32_t fraction, std::uint32_t step) : acc_(fraction), step_(step) {}
  Tap next(std::int64_t extent) {
    // Only the tap is clamped. k_ itself runs on past the extent, so the walk's state does not
    // depend on where the source ends.
    const Tap t{clamp_index(k_, extent), top_byte(acc_)};
    acc_ += step_;
    if (acc_ >= kOne) {
      acc_ -= kOne;
      ++k_;
    }
    return t;
  }
  WalkPoint point() const { return {k_, static_cast<std::uint32_t>(acc_)}; }

 private:
  std::uint64_t acc_;
  std::uint64_t step_;
  std::int64_t k_ = 0;
};

// Reductions that pick whole source pixels: each source pixel moves the accumulator, and the
// pixel is taken when the move wraps. `next` fails when the source runs out first.
template <bool Additive>
class PickingWalker {
 public:
  // The subtracting form uses step + 1, so step 0xFFFFFFFF wraps on each pixel and picks them all.
  // From fraction 0, a subtracting step of 0x7FFFFFFF picks pixels 0, 2, 4, while an adding step
  // of 0x80000000 picks 1, 3, 5.
  PickingWalker(std::uint32_t fraction, std::uint32_t step)
      : acc_(fraction), step_(Additive ? std::uint64_t{step} : std::uint64_t{step} + 1) {}
  bool next(std::int64_t extent, Tap& tap) {
    while (k_ < extent) {
      // k_ moves on before the test, so after a pick it already names the pixel where the next
      // call resumes.
      const std::int64_t k = k_++;
      if (take()) {
        tap = {static_cast<int>(k), 0};
        return true;
      }
    }
    return false;
  }
  std::int64_t index() const { return k_; }
  WalkPoint point() const { return {k_, static_cast<std::uint32_t>(acc_)}; }

 private:
  bool take() {
    if constexpr (Additive) {
      acc_ += step_;
      if (acc_ < kOne) return false;
      acc_ -= kOne;
      return true;
    } else {
      if (acc_ >= step_) {
        acc_ -= step_;
        return false;
      }
      // Here acc_ is below step_, so the result stays below kOne and fits the 32 bits that `point`
      // returns.
      acc_ = acc_ + kOne - step_;
      return true;
    }
  }
  std::uint64_t acc_;
  std::uint64_t step_;
  std::int64_t k_ = 0;
};

class SmoothWalker {
 public:
  SmoothWalker(std::uint32_t fraction, std::uint32_t step) : acc_(fraction), decrement_(std::uint64_t{step} + 1) {}
  // Each tap uses up the source pixels whose subtraction does not wrap, plus the one that does.
  // From fraction 0 and step 0x7FFFFFFF the taps are (0, 0), (1, 128), (3, 128).
  Tap next(std::int64_t extent) {
    const Tap t{clamp_index(k_, extent), top_byte(acc_)};
    ++k_;
    while (acc_ >= decrement_ && k_ < extent) {
      acc_ -= decrement_;
      ++k_;
    }
    // The loop can also stop at the extent with acc_ still at least decrement_; the plain
    // subtraction covers that case.
    acc_ = acc_ >= decrement_ ? acc_ - decrement_ : acc_ + kOne - decrement_;
    return t;
  }
  WalkPoint point() const { return {k_, static_cast<std::uint32_t>(acc_)}; }

 private:
  std::uint64_t acc_;
  std::uint64_t decrement_;
  std::int64_t k_ = 0;
};

template <class Walker>
Taps stepping_taps(Walker walker, int count, int extent) {
  Taps taps(static_cast<std::size_t>(std::max(count, 0)));
  for (Tap& t : taps) t = walker.next(extent);
  return taps;
}

template <bool Additive>
Taps picking_taps(std::uint32_t fraction, std::uint32_t step, int count, int extent) {
  Taps taps;
  taps.reserve(static_cast<std::size_t>(std::max(count, 0)));
  PickingWalker<Additive> walker(fraction, step);
  Tap tap{};
  while (static_cast<int>(taps.size()) < count) {
    if (!walker.next(extent, tap)) {
      // The source ran out before the destination was full: the rest repeats the last pixel.
      taps.resize(static_cast<std::size_t>(count), Tap{clamp_index(walker.index(), extent), 0});
      break;
    }
    taps.push_back(tap);
  }
  return taps;
}

template <class Walker>
WalkPoint stepped_point(Walker walker, std::int64_t count) {
  // The taps are thrown away and only the state counts, so the cost grows with `count`.
  for (std::int64_t i = 0; i < count; ++i) walker.next(kUnbounded);
  return walker.point();
}

template <bool Additive>
WalkPoint picked_point(std::uint32_t fraction, std::uint32_t step, std::int64_t count) {
  PickingWalker<Additive> walker(fraction, step);
  Tap tap{};
  for (std::int64_t i = 0; i < count; ++i) walker.next(kUnbounded, tap);
  return walker.point();
}

}  // namespace

Taps magnify_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent) {
  return stepping_taps(MagnifyWalker(fraction, step), count, extent);
}

Taps shrink_nearest_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent) {
  return picking_taps<false>(fraction, step, count, extent);
}

// Unlike the picking walker, this one emits row 0 before any wrap is tested, then skips ahead to
// the next row that wraps. From fraction 0 and step 0x7FFFFFFF it yields rows 0, 1, 3, 5.
Taps shrink_rows_nearest_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent) {
  Taps taps;
  taps.reserve(static_cast<std::size_t>(std::max(count, 0)));
  const std::uint64_t decrement = std::uint64_t{step} + 1;
  std::uint64_t acc = fraction;
  std::int64_t r = 0;
  while (static_cast<int>(taps.size()) < count) {
    taps.push_back({clamp_index(r, extent), 0});
    for (;;) {
      ++r;
      // Past the last row the accumulator is left alone and each pass emits one more clamped row,
      // so the list still reaches `count`.
      if (r >= extent) break;
      const bool wraps = acc < decrement;
      acc = wraps ? acc + kOne - decrement : acc - decrement;
      if (wraps) break;
    }
  }
  return taps;
}

Taps shrink_additive_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent) {
  return picking_taps<true>(fraction, step, count, extent);
}

Taps shrink_smooth_walk(std::uint32_t fraction, std::uint32_t step, int count, int extent) {
  return stepping_taps(SmoothWalker(fraction, step), count, extent);
}

Taps identity_walk(int count, int extent) {
  Taps taps(static_cast<std::size_t>(std::max(count, 0)));
  for (int j = 0; j < count; ++j) taps[static_cast<std::size_t>(j)] = {clamp_index(j, extent), 0};
  return taps;
}

WalkPoint walk_to(Walk walk, std::uint32_t fraction, std::uint32_t step, std::int64_t count) {
  count = std::max<std::int64_t>(count, 0);
  switch (walk) {
    case Walk::magnify: {
      // One wrap at most per pixel, so the sum says it all.
      const std::uint64_t total = fraction + static_cast<std::uint64_t>(count) * step;
      // Fraction 0x80000000 and step 0x80000000 after 3 pixels total 0x200000000: index 2,
      // fraction 0, just as the walker ends.
      return {static_cast<std::int64_t>(total >> 32), static_cast<std::uint32_t>(total)};
    }
    case Walk::shrink_nearest:
      return picked_point<false>(fraction, step, count);
    case Walk::shrink_additive:
      return picked_point<true>(fraction, step, count);
    case Walk::shrink_smooth:
      return stepped_point(SmoothWalker(fraction, step), count);
    case Walk::halve:
      return {2 * count, fraction};
    case Walk::identity:
      break;
  }
  return {count, fraction};
}

}  // namespace zxr
