// Region data: scanning a mask into rectangles, and the two reshapings a region object makes of
// its rectangles (the pairwise merge when the system refuses them, the stretch at split lines).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "ctlkit/region.h"

namespace ctlkit {
namespace {

// Turns an 8-bit mask into a list of rectangles and reshapes such lists. RegionFromMask scans the
// rows from the top, collects the runs of bytes at or above the threshold, and asks
// ContinuesPrevious whether a row merely lengthens the rectangles of the row above.
// SimplifyRegionData shortens a list in place, while StretchRegionData returns a changed copy. The
// header's count and size are derived from the list, so UpdateHeader has to follow a change in the
// number of rectangles before Block copies the header out.
constexpr BYTE kOpaque = 128;

// Row `y` counted from the top, whichever way the rows are stored.
const BYTE* MaskRow(const Dib& mask, LONG y) {
  const LONG height = mask.GetHeight();
  // A positive height means bottom-up storage: in a mask 10 high the top row is stored row 9. With
  // a negative height it is stored row 0.
  const LONG stored = height > 0 ? height - 1 - y : y;
  return mask.GetBits() + std::size_t(stored) * std::size_t(mask.GetStride());
}

// True when this row's rectangles, which start at `row`, repeat the previous row's shape
// directly below it.
bool ContinuesPrevious(const std::vector<RECT>& rects, std::size_t previous, std::size_t previousCount,
                       std::size_t row, LONG y) {
  const std::size_t count = rects.size() - row;
  // An empty row continues nothing, so a gap in the mask ends the rectangles above it and the row
  // after the gap starts new ones.
  if (count == 0 || count != previousCount) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const RECT& above = rects[previous + i];
    const RECT& here = rects[row + i];
    if (above.left != here.left || above.right != here.right || above.bottom != y) return false;
  }
  return true;
}

std::optional<LONG> ToCoordinate(std::int64_t value) {
  if (value < std::numeric_limits<LONG>::min() || value > std::numeric_limits<LONG>::max()) return std::nullopt;
  return LONG(value);
}

}  // namespace

void RegionData::UpdateHeader() {
  header.dwSize = sizeof(RGNDATAHEADER);
  header.nCount = DWORD(rectangles.size());
  header.nRgnSize = size();
}

std::vector<BYTE> RegionData::Block() const {
  std::vector<BYTE> block(size());
  // The header is copied as it stands, and size() has to cover it plus the rectangles, or the
  // copies overrun the block.
  std::memcpy(block.data(), &header, sizeof(header));
  if (!rectangles.empty()) {
    std::memcpy(block.data() + sizeof(header), rectangles.data(), rectangles.size() * sizeof(RECT));
  }
  return block;
}

// A mask without an opaque byte still gives a region, with no rectangles; nullopt is for an
// unusable mask or a failed allocation.
std::optional<RegionData> RegionFromMask(const Dib& mask) {
  if (mask.IsEmpty() || mask.GetBits() == nullptr || mask.GetBitCount() != 8) return std::nullopt;
  const LONG width = mask.GetWidth();
  const LONG height = std::abs(mask.GetHeight());
  RegionData data;
  try {
    std::vector<RECT>& rects = data.rectangles;
    rects.reserve(std::size_t(height));
    std::size_t previous = 0, previousCount = 0;
    RECT bounds{std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::max(), 0, 0};
    for (LONG y = 0; y < height; ++y) {
      const BYTE* row = MaskRow(mask, y);
      const std::size_t rowStart = rects.size();
      for (LONG x = 0; x < width;) {
        if (row[x] < kOpaque) {
          ++x;
          continue;
        }
        const LONG start = x;
        while (x < width && row[x] >= kOpaque) ++x;
        // Right and bottom are exclusive: opaque bytes 3 to 5 in row 2 give left 3, top 2, right
        // 6, bottom 3.
        rects.push_back(RECT{start, y, x, y + 1});
        bounds.left = std::min(bounds.left, start);
        bounds.top = std::min(bounds.top, y);
        bounds.right = std::max(bounds.right, x);
        bounds.bottom = y + 1;
      }
      if (ContinuesPrevious(rects, previous, previousCount, rowStart, y)) {
        // The new row's rectangles are dropped and the earlier group grows by one row. previous
        // and previousCount stay as they are, so the next row is compared with that same group.
        rects.resize(rowStart);
        for (std::size_t i = previous; i < rowStart; ++i) rects[i].bottom = y + 1;
      } else {
        previous = rowStart;
        previousCount = rects.size() - rowStart;
      }
    }
    // Without rectangles the bounds still hold their starting extremes, so they are not copied.
    if (!rects.empty()) data.header.rcBound = bounds;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  data.UpdateHeader();
  return data;
}

// Each pair becomes one rectangle and an odd last one is kept, so 5 become 3. kept never passes i,
// which makes writing in place possible. For example (0,0,10,1) and (4,1,20,2) give (2,0,15,2).
void SimplifyRegionData(RegionData& data) {
  std::vector<RECT>& rects = data.rectangles;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rects.size(); i += 2) {
    if (i + 1 == rects.size()) {
      rects[kept++] = rects[i];
      break;
    }
    const RECT& first = rects[i];
    const RECT& second = rects[i + 1];
    const bool secondLower = second.top > first.top;
    // Averages in 64 bits: the halves of two coordinates always fit again.
    const RECT merged{LONG((std::int64_t(first.left) + second.left) / 2),
                      secondLower ? first.top : second.top,
                      LONG((std::int64_t(first.right) + second.right) / 2),
                      secondLower ? second.bottom : first.bottom};
    rects[kept++] = merged;
  }
  rects.resize(kept);
  data.UpdateHeader();
}

std::optional<RegionData> StretchRegionData(const RegionData& data, long splitX, long splitY, long growX,
                                            long growY) {
  RegionData stretched = data;
  for (RECT& rect : stretched.rectangles) {
    // An edge on the split line stays and one beyond it moves: with splitX 10 and growX 5, a
    // rectangle from 4 to 20 becomes 4 to 25.
    auto moveX = [&](LONG edge) { return ToCoordinate(edge > splitX ? std::int64_t(edge) + growX : edge); };
    auto moveY = [&](LONG edge) { return ToCoordinate(edge > splitY ? std::int64_t(edge) + growY : edge); };
    const auto left = moveX(rect.left), right = moveX(rect.right);
    const auto top = moveY(rect.top), bottom = moveY(rect.bottom);
    // One edge outside the range of LONG discards the whole result; the caller's data is
    // unchanged, as the work is done on the copy.
    if (!left || !right || !top || !bottom) return std::nullopt;
    rect = RECT{*left, *top, *right, *bottom};
  }
  return stretched;
}

}  // namespace ctlkit
