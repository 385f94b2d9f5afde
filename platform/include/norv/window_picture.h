// Showing a kept picture in a window again and again. A window whose pixels still hold the
// picture from the last time it was shown there needs only the parts copied that no longer
// hold it, and the layer knows which those are: it notes every write into a window's pixels.
#pragma once

#include <memory>

#include "win/gdi.h"

namespace norv {

class WindowPicture {
 public:
  WindowPicture();
  ~WindowPicture();
  WindowPicture(const WindowPicture&) = delete;
  WindowPicture& operator=(const WindowPicture&) = delete;

  // Draws the whole DIB (`info` and `bits`, colours as DIB_RGB_COLORS) at (x, y) through `dc`,
  // leaving the same pixels as SetDIBitsToDevice would. When `unchanged` says that the DIB holds
  // what it held at the last Show (same header and bits at the same addresses) and it goes to
  // the same place of the same window, the pixels that still show it from then are left alone:
  // only those drawn over since by anything (any DC, an erase, a present), those the last Show
  // did not reach (covered, outside its paint area) and all of a replaced (resized) window
  // surface are copied. A DC that is not a window's, a mapping that scales, or a window surface
  // that stands in for a palette screen gets the whole copy every time.
  void Show(HDC dc, int x, int y, const BITMAPINFO* info, const void* bits, bool unchanged);
  // The next Show copies the whole picture.
  void Forget();

 private:
  struct Shown;
  std::unique_ptr<Shown> shown_;
};

}  // namespace norv
