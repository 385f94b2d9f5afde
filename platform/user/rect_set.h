// A set of pixels kept as disjoint rectangles: the update regions, visible clips and window shapes
// of USER. GDI's HRGN objects convert to and from it.
#pragma once

#include <span>
#include <vector>

#include "win/types.h"

namespace norv::platform::user {

bool rect_empty(const RECT& r);
RECT rect_intersect(const RECT& a, const RECT& b);
RECT rect_union(const RECT& a, const RECT& b);
bool rect_contains(const RECT& r, POINT p);
RECT rect_offset(RECT r, int dx, int dy);

class RectSet {
 public:
  RectSet() = default;
  explicit RectSet(const RECT& r) { add(r); }
  explicit RectSet(std::span<const RECT> rects) {
    for (const RECT& r : rects) add(r);
  }

  bool empty() const { return rects_.empty(); }
  const std::vector<RECT>& rects() const { return rects_; }
  RECT bounds() const;
  bool contains(POINT p) const;

  void clear() { rects_.clear(); }
  void add(const RECT& r);
  void add(const RectSet& other);
  void subtract(const RECT& r);
  void subtract(const RectSet& other);
  void intersect(const RECT& r);
  void intersect(const RectSet& other);
  void offset(int dx, int dy);

 private:
  std::vector<RECT> rects_;  // pairwise disjoint, none empty
};

}  // namespace norv::platform::user
