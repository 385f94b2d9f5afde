// A region as Windows keeps it: non-overlapping rectangles in y-x bands. Rectangles of one band
// share top and bottom and are sorted left to right without touching; vertically adjacent
// bands with the same spans are merged. Every operation returns this canonical form, so two
// regions covering the same pixels have the same rectangles.
#pragma once

#include <span>
#include <vector>

#include "win/types.h"

namespace norv::gdi {

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& rect);  // an empty or inverted rectangle gives an empty region
  // The union of any rectangles (overlapping or not; empty ones are skipped).
  static Region from_rects(std::span<const RECT> rects);

  const std::vector<RECT>& rects() const { return rects_; }
  bool empty() const { return rects_.empty(); }
  RECT bounds() const;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int complexity() const;
  bool contains(int x, int y) const;
  bool intersects(const RECT& rect) const;
  void offset(int dx, int dy);
  bool operator==(const Region& other) const;

  // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF of two regions.
  static Region combine(const Region& a, const Region& b, int mode);
  Region intersect(const RECT& rect) const { return combine(*this, Region(rect), 1); }

  // Calls f(left, right) for every span of row y, left to right.
  template <class F>
  void for_each_span(int y, F&& f) const {
    for (std::size_t i = first_band_at_or_below(y); i < rects_.size() && rects_[i].top <= y; ++i) {
      if (y < rects_[i].bottom) f(rects_[i].left, rects_[i].right);
    }
  }

 private:
  // Index of the first rectangle whose bottom is below y.
  std::size_t first_band_at_or_below(int y) const;
  std::vector<RECT> rects_;
};

}  // namespace norv::gdi
