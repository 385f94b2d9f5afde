/*
 * Clips, subtracts and merges rectangle lists, and finds the bounds of the pixels in a picture
 * whose alpha exceeds a level. Rectangles are half-open: right and bottom are one past the last
 * pixel. Clipping and filtering share one outside test, in which the caller decides whether mere
 * edge contact counts as inside. Merging first splits overlapping rectangles until they are
 * disjoint, then joins neighbours that share a full edge. List order is not kept, because removed
 * entries are filled from the end and new pieces are appended.
 */
#include "zxr/kernels/rect_list.h"

#include <algorithm>

namespace zxr {

// Strict comparisons make shared edges no overlap: {0,0,10,10} and {10,0,20,10} fail because 10 <
// 10 is false.
bool rects_overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && a.top < b.bottom && b.left < a.right && b.top < a.bottom;
}

// Unlike !rects_overlap, this keeps a rectangle that only touches the clip, so clipping it can
// give zero width or height.
bool rect_outside(const RECT& r, const RECT& clip) {
  return r.right < clip.left || r.bottom < clip.top || r.left > clip.right || r.top > clip.bottom;
}

namespace {

bool outside(const RECT& r, const RECT& clip, EdgeContact touching) {
  return touching == EdgeContact::inside ? rect_outside(r, clip) : !rects_overlap(r, clip);
}

}  // namespace

// With EdgeContact::inside, {10,0,20,10} against the clip {0,0,10,10} gives the empty
// {10,0,10,10}; with the other rule it gives {0,0,0,0}. Callers must accept both kinds of empty
// result.
RECT clip_rect(const RECT& clip, const RECT& r, EdgeContact touching) {
  if (outside(r, clip, touching)) return {0, 0, 0, 0};
  return {std::max(r.left, clip.left), std::max(r.top, clip.top), std::min(r.right, clip.right),
          std::min(r.bottom, clip.bottom)};
}

// Returns how many leading entries are kept and clipped; entries from that index on are leftovers
// to ignore, since a span cannot shrink.
std::size_t drop_rects_outside(std::span<RECT> rects, const RECT& clip, EdgeContact touching) {
  std::size_t n = rects.size();
  std::size_t i = 0;
  while (i < n) {
    if (outside(rects[i], clip, touching)) {
      // The last live entry fills the hole and i stays put, because the moved entry has not been
      // tested yet.
      rects[i] = rects[n - 1];
      --n;
    } else {
      rects[i] = clip_rect(clip, rects[i], touching);
      ++i;
    }
  }
  return n;
}

// Going backwards means that anything at a higher index is either already handled or a new piece
// lying outside c, so nothing needs a second visit. c must not refer to an element of list,
// because the loop overwrites elements and push_back may reallocate.
void subtract_rect_from_list(std::vector<RECT>& list, const RECT& c) {
  for (std::size_t i = list.size(); i-- > 0;) {
    const RECT r = list[i];
    if (!rects_overlap(r, c)) continue;
    // Top and bottom pieces take the full width and side pieces only the shared rows, so the
    // pieces never overlap. Cutting {3,3,6,6} from {0,0,10,10} gives top {0,0,10,3}, bottom
    // {0,6,10,10}, right {6,3,10,6} and left {0,3,3,6}.
    const LONG midTop = std::max(r.top, c.top), midBottom = std::min(r.bottom, c.bottom);
    const bool hasTop = r.top < c.top, hasBottom = c.bottom < r.bottom;
    const bool hasRight = c.right < r.right, hasLeft = r.left < c.left;
    const RECT top{r.left, r.top, r.right, c.top};
    const RECT bottom{r.left, c.bottom, r.right, r.bottom};
    const RECT right{c.right, midTop, r.right, midBottom};
    const RECT left{r.left, midTop, c.left, midBottom};
    if (!hasTop && !hasBottom && !hasRight && !hasLeft) {
      list[i] = list.back();
      list.pop_back();
      continue;
    }
    // One piece stays in place (bottom, else top, else left, else right); the others are
    // appended in the order top, right, left.
    if (hasBottom) {
      list[i] = bottom;
      if (hasTop) list.push_back(top);
      if (hasRight) list.push_back(right);
      if (hasLeft) list.push_back(left);
    } else if (hasTop) {
      list[i] = top;
      if (hasRight) list.push_back(right);
      if (hasLeft) list.push_back(left);
    } else if (hasLeft) {
      list[i] = left;
      if (hasRight) list.push_back(right);
    } else {
      list[i] = right;
    }
  }
}

namespace {

// Rows are left alone. Over rows that two overlapping rectangles share, the widened span is
// exactly their union, so no uncovered area is added.
void widen(RECT& r, const RECT& other) {
  r.left = std::min(r.left, other.left);
  r.right = std::max(r.right, other.right);
}

bool contains(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Resolves the last rectangle L of the list against R = list[i], which overlaps it.
void resolve_pair(std::vector<RECT>& list, std::size_t i) {
  // i must be below the last index. The references write into the list while the copies l and r
  // keep the old coordinates that later assignments still need.
  RECT& R = list[i];
  RECT& L = list.back();
  const RECT l = L, r = R;
  if (contains(l, r)) {
    R = l;
    list.pop_back();
  } else if (contains(r, l)) {
    list.pop_back();
  } else if (l.top == r.top && l.bottom == r.bottom) {
    widen(R, l);
    list.pop_back();
  } else if (l.top == r.top) {
    // The shorter rectangle widens over the shared rows and the taller keeps the rest: r
    // {0,0,10,5} and l {5,0,15,10} become {0,0,15,5} and {5,5,15,10}.
    if (r.bottom < l.bottom) {
      widen(R, l);
      L.top = r.bottom;
    } else {
      widen(L, r);
      R.top = l.bottom;
    }
  } else if (l.bottom == r.bottom) {
    if (l.top < r.top) {
      widen(R, l);
      L.bottom = r.top;
    } else {
      widen(L, r);
      R.bottom = l.top;
    }
  } else {
    // Different tops and bottoms: the rectangle starting lower (`low`) widens over the rows
    // both share, the part of the longer one below the shared rows becomes a new rectangle,
    // and the higher one keeps its part above.
    const bool lStartsHigher = l.top < r.top;
    RECT& low = lStartsHigher ? R : L;
    RECT& high = lStartsHigher ? L : R;
    // Example: {0,0,10,10} and {5,5,15,15} become {0,0,10,5}, {0,5,15,10} and the new piece
    // {5,10,15,15}.
    const RECT lo = low, hi = high;
    const LONG sharedBottom = std::min(lo.bottom, hi.bottom);
    const RECT piece = hi.bottom > lo.bottom ? RECT{hi.left, lo.bottom, hi.right, hi.bottom}
                                             : RECT{lo.left, hi.bottom, lo.right, lo.bottom};
    widen(low, hi);
    low.bottom = sharedBottom;
    high.bottom = lo.top;
    list.push_back(piece);  // invalidates R and L
  }
}

// Grows j over k only if their union is itself a rectangle, that is, they have equal extent on one
// axis and meet on the other.
bool absorb(RECT& j, const RECT& k) {
  if (j.top == k.top && j.bottom == k.bottom) {
    if (j.right == k.left) return j.right = k.right, true;
    if (j.left == k.right) return j.left = k.left, true;
  }
  if (j.left == k.left && j.right == k.right) {
    if (j.bottom == k.top) return j.bottom = k.bottom, true;
    if (j.top == k.bottom) return j.top = k.top, true;
  }
  return false;
}

}  // namespace

std::vector<RECT> merge_rect_list(std::vector<RECT> list) {
  if (list.size() < 2) return list;
  // First pass: make the rectangles disjoint; each rectangle that overlaps no other becomes final.
  std::vector<RECT> finals;
  // resolve_pair covers exactly the area of its two inputs, so pieces made later cannot reach into
  // a rectangle already in finals. After a split the loop starts again with whatever is now last.
  while (list.size() > 1) {
    const RECT last = list.back();
    bool resolved = false;
    for (std::size_t i = list.size() - 1; i-- > 0;) {
      if (rects_overlap(last, list[i])) {
        resolve_pair(list, i);
        resolved = true;
        break;
      }
    }
    if (!resolved) {
      finals.push_back(last);
      list.pop_back();
    }
  }
  // Each pass removes at most one entry, so exactly one remains here, and it has nothing left to
  // overlap.
  finals.push_back(list.front());
  // Second pass: join rectangles that share a whole edge.
  std::vector<RECT> out;
  // A grown finals[j] gets its own turn when k reaches j. Rectangles already moved to out are not
  // tried again, so the result is disjoint but not always the shortest list.
  for (std::size_t k = finals.size(); k-- > 1;) {
    bool taken = false;
    for (std::size_t j = k; j-- > 0;) {
      if (absorb(finals[j], finals[k])) {
        taken = true;
        break;
      }
    }
    if (!taken) out.push_back(finals[k]);
  }
  out.push_back(finals.front());
  return out;
}

// Reads the first byte of a four-byte pixel in rows without padding, and gives 0 for coordinates
// outside the picture.
std::uint8_t alpha_at(const std::uint8_t* bits, int width, int height, int x, int y) {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return bits[(static_cast<std::size_t>(y) * width + x) * 4];
}

// Pixels count only when strictly above level, read from the fourth byte. A single hit at (3,2)
// gives {3,2,4,3}; with no hit the result is false and bounds stays all zero.
bool opaque_bounds(const std::uint8_t* bits, int width, int height, int level, RECT& bounds) {
  bounds = {0, 0, 0, 0};
  if (width <= 0 || height <= 0) return false;
  auto alpha = [&](int x, int y) { return int(bits[(static_cast<std::size_t>(y) * width + x) * 4 + 3]); };
  int left = width, top = height, right = 0, bottom = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (alpha(x, y) <= level) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + 1);
      bottom = std::max(bottom, y + 1);
    }
  }
  // Any hit sets right to at least 1, so 0 can only mean that none was found.
  if (right == 0) return false;
  bounds = {left, top, right, bottom};
  return true;
}

}  // namespace zxr

