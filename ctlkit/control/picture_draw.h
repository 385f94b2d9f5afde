// Drawing the pictures a control class is given, or fetches by name from its panel, into the
// 24-bit bitmap it renders in.
#pragma once

#include <cstdint>
#include <optional>

#include "ctlkit/bitmap.h"
#include "ctlkit/picture_list.h"
#include "foundation/dib.h"
#include "pixvert/image.h"

namespace ctlkit {

// A named picture fetched from the panel's picture site: a picture object or a compact picture,
// or neither when the control has no picture of that kind or the site has none. Releases both.
class FetchedPicture {
 public:
  FetchedPicture(const PictureList& list, std::int32_t kind, IUnknown* panel);
  ~FetchedPicture();
  FetchedPicture(const FetchedPicture&) = delete;
  FetchedPicture& operator=(const FetchedPicture&) = delete;

  bool found() const { return picture_ != nullptr || bitmap_ != nullptr; }
  IPixvertImage* picture() const { return picture_; }
  INorvBitmap* bitmap() const { return bitmap_; }

 private:
  IPixvertImage* picture_ = nullptr;
  INorvBitmap* bitmap_ = nullptr;
};

// The picture object's pixels (valid while the object lives), or null.
const SNorvBitMap* BitMapOf(IUnknown* picture);
// The picture's size; false when it is no picture object.
bool PictureObjectSize(IUnknown* picture, SIZE* out);

// Draws a picture object with its top-left corner at (x, y): 32 bits with alpha blended at
// `alpha`, 24 bits copied as they are, a mask (format 1) painted in `mask_colour` at `alpha` when
// a colour is given. Answers the format drawn, 0 when nothing was.
DWORD DrawPicture(IUnknown* picture, Dib* target, long x, long y, long alpha, std::optional<COLORREF> mask_colour);
// Paints `colour` through a mask picture at (x, y), at `alpha`. False when it is no mask.
bool PaintThroughMask(IUnknown* mask, Dib* target, long x, long y, COLORREF colour, long alpha);
// Blits a compact picture at (x, y), `width` x `height` of it (below 1: all of it); a mask in
// `colour`. True when it drew.
bool BlitBitmap(INorvBitmap* bitmap, Dib* target, long x, long y, long width, long height, COLORREF colour);

}  // namespace ctlkit
