// Rectangle and rectangle-list operations of the window display's dirty areas. Rectangles are
// left, top, right, bottom with right and bottom exclusive.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "win/types.h"

namespace zxr {

// Rectangles that only touch do not overlap.
bool rects_overlap(const RECT& a, const RECT& b);
// Outside when right < clip.left, bottom < clip.top, left > clip.right or top > clip.bottom
// (touching counts as inside).
bool rect_outside(const RECT& r, const RECT& clip);

// Whether a rectangle that only touches the clip's edge counts as inside it (the graphics
// library's lists) or outside (the bin browser's, where rectangles that only touch do not
// overlap).
enum class EdgeContact { inside, outside };

// The intersection, or all zeros when the rectangle lies outside the clip.
RECT clip_rect(const RECT& clip, const RECT& r, EdgeContact touching = EdgeContact::inside);
// Removes the rectangles outside the clip (the last one moves into the gap) and clips the
// rest; returns the new count.
std::size_t drop_rects_outside(std::span<RECT> rects, const RECT& clip, EdgeContact touching = EdgeContact::inside);
// Replaces each rectangle that overlaps the cut by its pieces outside the cut; pieces are
// appended to `list`.
void subtract_rect_from_list(std::vector<RECT>& list, const RECT& cut);
// Rewrites the list so that no two rectangles overlap and rectangles sharing a whole edge are
// joined; the covered area stays the same.
std::vector<RECT> merge_rect_list(std::vector<RECT> list);

// 255 when (x, y) lies inside a width x height rectangle at the origin, else 0.
constexpr std::uint8_t hit_test_rect(long width, long height, long x, long y) {
  return x >= 0 && x < width && y >= 0 && y < height ? 255 : 0;
}

// Alpha (first byte) of pixel (x, y) of a packed 32-bit picture, 0 outside.
std::uint8_t alpha_at(const std::uint8_t* bits, int width, int height, int x, int y);
// Smallest rectangle of a packed blue-green-red-alpha picture holding every pixel whose alpha
// exceeds `level`; false when there is none.
bool opaque_bounds(const std::uint8_t* bits, int width, int height, int level, RECT& bounds);

}  // namespace zxr
