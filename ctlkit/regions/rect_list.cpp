// Building a cut-out list from a look and its background, and writing the look back from them.
// The pictures are compared in cells of 16 x 16 pixels: runs of differing cells in a row of
// cells become rectangles, rectangles repeated by the next row of cells grow down, and each ends
// trimmed to the differing pixels it holds.
#include "ctlkit/rect_list.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "regions/picture_view.h"

namespace ctlkit {
namespace {

constexpr LONG kCell = 16;

bool SameColour(const std::uint8_t* a, const std::uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

bool Differs(const PictureView& a, const PictureView& b, LONG x, LONG y) {
  return !SameColour(a.pixel(x, y), b.pixel(x, y));
}

bool CellDiffers(const PictureView& a, const PictureView& b, LONG cx, LONG cy) {
  const LONG right = std::min(a.width(), (cx + 1) * kCell);
  const LONG bottom = std::min(a.height(), (cy + 1) * kCell);
  for (LONG y = cy * kCell; y < bottom; ++y)
    for (LONG x = cx * kCell; x < right; ++x)
      if (Differs(a, b, x, y)) return true;
  return false;
}

// The rectangle shrunk to the differing pixels inside it (it holds at least one).
RECT Trimmed(const PictureView& a, const PictureView& b, RECT r) {
  RECT tight{r.right, r.bottom, r.left, r.top};
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x)
      if (Differs(a, b, x, y)) {
        tight.left = std::min(tight.left, x);
        tight.top = std::min(tight.top, y);
        tight.right = std::max(tight.right, x + 1);
        tight.bottom = std::max(tight.bottom, y + 1);
      }
  return tight;
}

// Runs of differing cells, grown down while the next row of cells repeats them.
std::vector<RECT> DifferingAreas(const PictureView& a, const PictureView& b) {
  const LONG columns = (a.width() + kCell - 1) / kCell;
  const LONG rows = (a.height() + kCell - 1) / kCell;
  std::vector<RECT> areas;
  std::vector<std::size_t> open;  // areas that reach down to the current row of cells
  for (LONG cy = 0; cy < rows; ++cy) {
    std::vector<std::size_t> still_open;
    const LONG top = cy * kCell;
    const LONG bottom = std::min(a.height(), top + kCell);
    for (LONG cx = 0; cx < columns;) {
      if (!CellDiffers(a, b, cx, cy)) {
        ++cx;
        continue;
      }
      LONG end = cx + 1;
      while (end < columns && CellDiffers(a, b, end, cy)) ++end;
      const LONG left = cx * kCell;
      const LONG right = std::min(a.width(), end * kCell);
      auto above = std::find_if(open.begin(), open.end(),
                                [&](std::size_t i) { return areas[i].left == left && areas[i].right == right; });
      if (above != open.end()) {
        areas[*above].bottom = bottom;
        still_open.push_back(*above);
        open.erase(above);
      } else {
        areas.push_back(RECT{left, top, right, bottom});
        still_open.push_back(areas.size() - 1);
      }
      cx = end;
    }
    open = std::move(still_open);
  }
  return areas;
}

}  // namespace

HRESULT RectList::FromBitmap(const SNorvBitMap& background, const SNorvBitMap& look) {
  const PictureView base(background);
  const PictureView shown(look);
  if (!base.ok() || !shown.ok() || base.width() != shown.width() || base.height() != shown.height())
    return E_INVALIDARG;
  entries_.clear();
  width_ = base.width();
  height_ = base.height();
  try {
    for (const RECT& area : DifferingAreas(base, shown)) {
      Entry entry{Trimmed(base, shown, area), {}};
      const LONG w = entry.rect.right - entry.rect.left;
      const LONG h = entry.rect.bottom - entry.rect.top;
      entry.pixels.resize(std::size_t(w) * std::size_t(h) * 3);
      std::uint8_t* to = entry.pixels.data();
      for (LONG y = entry.rect.top; y < entry.rect.bottom; ++y)
        for (LONG x = entry.rect.left; x < entry.rect.right; ++x, to += 3) std::memcpy(to, shown.pixel(x, y), 3);
      entries_.push_back(std::move(entry));
    }
  } catch (const std::bad_alloc&) {
    entries_.clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

long RectList::FromBitmapDiff(const SNorvBitMap& background, const SNorvBitMap& target) const {
  const PictureView base(background);
  const PictureView out(target);
  if (!base.ok() || !out.ok()) return -1;
  if (base.width() != width_ || base.height() != height_ || out.width() != width_ || out.height() != height_) return -2;
  for (LONG y = 0; y < height_; ++y)
    for (LONG x = 0; x < width_; ++x) std::memcpy(out.pixel(x, y), base.pixel(x, y), 3);
  for (const Entry& entry : entries_) {
    const std::uint8_t* from = entry.pixels.data();
    for (LONG y = entry.rect.top; y < entry.rect.bottom; ++y)
      for (LONG x = entry.rect.left; x < entry.rect.right; ++x, from += 3) std::memcpy(out.pixel(x, y), from, 3);
  }
  return 0;
}

}  // namespace ctlkit
