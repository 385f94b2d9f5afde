/*
 * Computes with single rectangles and with sets of pixels stored as lists of disjoint rectangles.
 * Right and bottom edges are exclusive, so rectangles that merely touch share no pixel. Adding and
 * subtracting both cut rectangles into bands through append_difference, while intersecting clips
 * rectangle against rectangle. The set operations drop empty results, which keeps the stored list
 * free of them.
 */
#include "user/rect_set.h"

#include <algorithm>

namespace norv::platform::user {

bool rect_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// No overlap gives the all-zero rectangle rather than crossed sides.
RECT rect_intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (rect_empty(r)) return RECT{};
  return r;
}

// This is the box around both, which may cover pixels in neither. An empty side is skipped, so
// bounds() can start from a zero rectangle without pulling the box to the origin.
RECT rect_union(const RECT& a, const RECT& b) {
  if (rect_empty(a)) return b;
  if (rect_empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

bool rect_contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

RECT rect_offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

namespace {

// Appends the parts of `r` outside `cut` (at most four bands).
void append_difference(const RECT& r, const RECT& cut, std::vector<RECT>& out) {
  RECT overlap = rect_intersect(r, cut);
  if (rect_empty(overlap)) {
    out.push_back(r);
    return;
  }
  // The top and bottom bands take the full width and the side bands only the height of the
  // overlap, so no two share a pixel. Cutting 3, 4, 6, 8 from 0, 0, 10, 10 leaves 0, 0, 10, 4,
  // then 0, 8, 10, 10, then 0, 4, 3, 8 and 6, 4, 10, 8.
  if (r.top < overlap.top) out.push_back(RECT{r.left, r.top, r.right, overlap.top});
  if (overlap.bottom < r.bottom) out.push_back(RECT{r.left, overlap.bottom, r.right, r.bottom});
  if (r.left < overlap.left) out.push_back(RECT{r.left, overlap.top, overlap.left, overlap.bottom});
  if (overlap.right < r.right) out.push_back(RECT{overlap.right, overlap.top, r.right, overlap.bottom});
}

}  // namespace

RECT RectSet::bounds() const {
  RECT b{};
  for (const RECT& r : rects_) b = rect_union(b, r);
  return b;
}

bool RectSet::contains(POINT p) const {
  return std::any_of(rects_.begin(), rects_.end(), [&](const RECT& r) { return rect_contains(r, p); });
}

void RectSet::add(const RECT& r) {
  if (rect_empty(r)) return;
  // Keep only the parts of the new rectangle that no existing one covers.
  std::vector<RECT> pieces{r};
  // Each stored rectangle cuts what the ones before it left over; once nothing is left, the set
  // already covers the new rectangle.
  for (const RECT& existing : rects_) {
    std::vector<RECT> next;
    for (const RECT& piece : pieces) append_difference(piece, existing, next);
    pieces.swap(next);
    if (pieces.empty()) return;
  }
  rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void RectSet::add(const RectSet& other) {
  for (const RECT& r : other.rects_) add(r);
}

void RectSet::subtract(const RECT& r) {
  if (rect_empty(r) || rects_.empty()) return;
  std::vector<RECT> next;
  for (const RECT& existing : rects_) append_difference(existing, r, next);
  rects_.swap(next);
}

void RectSet::subtract(const RectSet& other) {
  for (const RECT& r : other.rects_) subtract(r);
}

// An empty `r` overlaps nothing and so clears the set, whereas subtracting one changes nothing.
void RectSet::intersect(const RECT& r) {
  std::vector<RECT> next;
  for (const RECT& existing : rects_) {
    RECT i = rect_intersect(existing, r);
    if (!rect_empty(i)) next.push_back(i);
  }
  rects_.swap(next);
}

// The overlaps of different pairs stay disjoint because the rectangles within each set are, so
// they need no further cutting.
void RectSet::intersect(const RectSet& other) {
  std::vector<RECT> next;
  for (const RECT& a : rects_)
    for (const RECT& b : other.rects_) {
      RECT i = rect_intersect(a, b);
      if (!rect_empty(i)) next.push_back(i);
    }
  rects_.swap(next);
}

void RectSet::offset(int dx, int dy) {
  for (RECT& r : rects_) r = rect_offset(r, dx, dy);
}

}  // namespace norv::platform::user
