// The list box's check mark: an 8-bit mask the row's text colour is painted through.
#include <cstring>
#include <new>

#include "lists/norv_list_box.h"

namespace ctlkit {

CheckMark DrawnCheckMark() {
  CheckMark mark;
  mark.mask.reset(new (std::nothrow) Dib(12, 9, 8));
  if (!mark.mask || mark.mask->IsEmpty()) {
    mark.mask.reset();
    return mark;
  }
  Dib& mask = *mark.mask;
  for (int y = 0; y < mask.Rows(); ++y) std::memset(mask.Row(y), 0, std::size_t(mask.GetWidth()));
  // Both strokes are diagonals; mask values are coverage, so they are written as bytes.
  auto stroke = [&mask](int x1, int y1, int x2, int y2) {
    const int step = y2 > y1 ? 1 : -1;
    for (int x = x1, y = y1; x <= x2; ++x, y += step)
      if (x >= 0 && y >= 0 && x < mask.GetWidth() && y < mask.Rows()) mask.Row(y)[x] = 255;
  };
  stroke(3, 8, 6, 11);
  stroke(7, 11, 16, 2);
  mark.width = 12;
  return mark;
}

CheckMark LoadCheckMark() { return DrawnCheckMark(); }

}  // namespace ctlkit
