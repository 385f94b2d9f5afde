// Dirty-rectangle arithmetic of the drawing surface over the graphics library's list code, with
// the bin browser's rule that rectangles which only touch do not overlap.
#include <algorithm>
#include <span>
#include <vector>

#include "draw/draw_surface_object.h"
#include "zxr/kernels/rect_list.h"

namespace binsrv {

namespace {

bool valid_list(const RECT* rects, const LONG* count) { return count != nullptr && (*count == 0 || rects != nullptr); }

}  // namespace

HRESULT DrawSurface::IntersectRect(const RECT* clip, RECT* rect) {
  if (clip == nullptr || rect == nullptr) return E_POINTER;
  *rect = zxr::clip_rect(*clip, *rect, zxr::EdgeContact::outside);
  return S_OK;
}

HRESULT DrawSurface::ClipRectList(RECT* rects, LONG* count, const RECT* clip) {
  if (clip == nullptr || !valid_list(rects, count)) return E_POINTER;
  if (*count < 0) return E_INVALIDARG;
  const std::span<RECT> list(rects, static_cast<std::size_t>(*count));
  *count = static_cast<LONG>(zxr::drop_rects_outside(list, *clip, zxr::EdgeContact::outside));
  return S_OK;
}

HRESULT DrawSurface::SubtractRect(RECT* rects, LONG* count, const RECT* rect) {
  if (rect == nullptr || !valid_list(rects, count)) return E_POINTER;
  if (*count < 0) return E_INVALIDARG;
  // Each rectangle leaves at most four pieces (one in its place, three appended), which is the
  // room the caller's array has.
  std::vector<RECT> list(rects, rects + *count);
  zxr::subtract_rect_from_list(list, *rect);
  std::ranges::copy(list, rects);
  *count = static_cast<LONG>(list.size());
  return S_OK;
}

HRESULT DrawSurface::MergeRectList(RECT* rects, LONG* count) {
  if (!valid_list(rects, count)) return E_POINTER;
  if (*count < 0) return E_INVALIDARG;
  if (*count < 2) return S_OK;
  // Making crossing rectangles disjoint can take more rectangles than the list held; the
  // caller's array may have no room for them, so the list then stays as it was (the same
  // pixels, with overlaps).
  const std::vector<RECT> merged = zxr::merge_rect_list(std::vector<RECT>(rects, rects + *count));
  if (merged.size() > static_cast<std::size_t>(*count)) return S_FALSE;
  std::ranges::copy(merged, rects);
  *count = static_cast<LONG>(merged.size());
  return S_OK;
}

}  // namespace binsrv
