/*
 * Tells which part of a picon a point falls on, using the element indices packed in the record's
 * view word. The caption is tested first, so it wins where it overlaps the picture; transparent
 * pixels of a type 2 picture count as no hit.
 */
#include <cstring>

#include "views/picon_views.h"

namespace binsrv {

HRESULT picon_hit_test(const BinCellRecord* record, LONG* part, LONG x, LONG y) {
  if (record == nullptr || part == nullptr) return E_POINTER;
  *part = BIN_PART_NONE;
  const BinElementHeader* elements = record->content.elements;
  if (elements == nullptr) return S_OK;
  const std::size_t count = std::size_t(record->content.count);
  // A view word of 0x0301 means picture 1 and caption 3; caption 0 means there is none.
  const std::size_t picture = record->viewWord & 0xFF, caption = (record->viewWord >> 8) & 0xFF;
  if (caption != 0 && caption < count) {
    // The caption's first record starts with its rectangle (x, y, width, height).
    const auto* box = static_cast<const LONG*>(elements[caption].records);
    if (x >= box[0] && x < box[0] + box[2] && y >= box[1] && y < box[1] + box[3]) {
      *part = BIN_PART_CAPTION;
      return S_OK;
    }
  }
  if (picture >= count) return S_OK;
  const auto* image = static_cast<const BinImageRecord*>(elements[picture].records);
  const LONG ix = x - image->x, iy = y - image->y;
  if (ix < 0 || iy < 0 || ix >= image->image.width || iy >= image->image.height) return S_OK;
  if (image->image.type == 2 && image->image.bits != nullptr) {
    // A 32-bit pixel counts as opaque when its value exceeds 0x80.
    std::uint32_t value = 0;
    // memcpy reads the pixel whatever its alignment in the bitmap.
    std::memcpy(&value, image->image.bits + std::ptrdiff_t(iy) * image->image.stride + std::ptrdiff_t(ix) * 4, 4);
    if (value <= 0x80) return S_OK;
  }
  *part = BIN_PART_PICTURE;
  return S_OK;
}

}  // namespace binsrv
