// A look's cut-out list: the rectangles in which a look's picture differs from the panel's
// background, each with the look's pixels, so that a panel keeps one background picture and
// only the differences of its other looks. Kept in panel files in a record form:
//
//   u32 total    bytes that follow: 16 + 8 x count + the entries' data sizes
//   u32 count, u32 width, u32 height, u32 reserved (0)   width and height: the background's size
//   u32 size[count]    bytes of each entry's data
//   u32 kind[count]    1: a rectangle of 24-bit pixels
//   data[count]        each entry: RECT (four s32), then its pixels, rows from the top, 3 bytes
//                      (blue, green, red) each, no padding
#pragma once

#include <cstdint>
#include <vector>

#include "pixvert/image.h"
#include "win/storage.h"
#include "win/types.h"

namespace ctlkit {

// The longest record a stream may hold; a longer one is refused before anything is allocated.
inline constexpr std::uint32_t kMaxRectListRecord = 5000000;
inline constexpr std::uint32_t kRectListKindPixels = 1;

class RectList {
 public:
  struct Entry {
    RECT rect;
    std::vector<BYTE> pixels;  // rows from the top, 3 bytes a pixel
  };

  // Rebuilds the list as the rectangles where `look` differs from `background` (24- or 32-bit
  // pictures of one size), with the look's pixels. E_INVALIDARG for other pictures (the list is
  // left as it was), E_OUTOFMEMORY when memory runs out (the list is empty).
  HRESULT FromBitmap(const SNorvBitMap& background, const SNorvBitMap& look);
  // Writes the look into `target`: the background with the list's rectangles in place. Both
  // pictures 24- or 32-bit of the size the list was built for; a negative result otherwise.
  long FromBitmapDiff(const SNorvBitMap& background, const SNorvBitMap& target) const;

  // The record form. Loading replaces the list only when the whole record is sound; a total
  // above kMaxRectListRecord or beyond the stream's end, and sizes that run past the record, are
  // refused (E_FAIL) before anything is allocated.
  HRESULT Save(IStream* stream) const;
  HRESULT Load(IStream* stream);
  // Bytes the record takes, with its total field.
  std::uint64_t RecordSize() const;

  const std::vector<Entry>& entries() const { return entries_; }
  LONG width() const { return width_; }
  LONG height() const { return height_; }

 private:
  std::vector<Entry> entries_;
  LONG width_ = 0;
  LONG height_ = 0;
};

}  // namespace ctlkit
