// Rectangle-list operations and the hit tests of the window display.
#include <cmath>
#include <new>
#include <vector>

#include "zxr/kernels/rect_list.h"
#include "zxr_raster.h"

namespace zxr {

HRESULT ZxrRaster::ClipRect(const RECT* clip, RECT* rect) {
  *rect = clip_rect(*clip, *rect);
  return 0;
}

HRESULT ZxrRaster::DropRectsOutside(RECT* rects, LONG* count, const RECT* clip) {
  if (*count <= 0) return 0;
  *count = static_cast<LONG>(drop_rects_outside({rects, static_cast<std::size_t>(*count)}, *clip));
  return 0;
}

HRESULT ZxrRaster::SubtractRectFromList(RECT* rects, LONG* count, const RECT* cut) {
  if (*count <= 0) return 0;
  try {
    std::vector<RECT> list(rects, rects + *count);
    subtract_rect_from_list(list, *cut);
    std::copy(list.begin(), list.end(), rects);
    *count = static_cast<LONG>(list.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return 0;
}

HRESULT ZxrRaster::MergeRectList(RECT* rects, LONG* count) {
  if (*count < 2) return 0;
  try {
    // Worked on a copy whose room grows as needed; only the result goes back to the caller.
    const std::vector<RECT> merged = merge_rect_list(std::vector<RECT>(rects, rects + *count));
    std::copy(merged.begin(), merged.end(), rects);
    *count = static_cast<LONG>(merged.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return 0;
}

HRESULT ZxrRaster::HitTestRect(const void*, LONG width, LONG height, LONG x, LONG y, DWORD* value) {
  *value = hit_test_rect(width, height, x, y);
  return 0;
}

HRESULT ZxrRaster::HitTestRect2(const void* ignored, LONG width, LONG height, LONG x, LONG y, DWORD* value) {
  return HitTestRect(ignored, width, height, x, y, value);
}

HRESULT ZxrRaster::GetAlphaAt(const BYTE* bits, LONG width, LONG height, LONG x, LONG y, DWORD* value) {
  *value = alpha_at(bits, width, height, x, y);
  return 0;
}

HRESULT ZxrRaster::GetOpaqueBounds(const BYTE* bits, LONG width, LONG height, RECT* bounds, float threshold) {
  // trunc(threshold * 255), kept within the byte range so that no alpha is lost to overflow.
  const float scaled = threshold * 255.0f;
  const int level = std::isnan(scaled) ? 0 : static_cast<int>(std::fmax(-1.0f, std::fmin(scaled, 255.0f)));
  return opaque_bounds(bits, width, height, level, *bounds) ? 0 : 1;
}

}  // namespace zxr
