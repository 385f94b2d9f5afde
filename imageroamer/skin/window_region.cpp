// The window's outline from the rectangle table that the build made from the background's mask.
#include <cstring>
#include <vector>

#include "roamer_region_table.h"
#include "skin/skin.h"
#include "win/gdi.h"

namespace imageroamer {

// Lays out a region header followed by the rectangles in one buffer, the form ExtCreateRegion
// reads. The buffer can go when the function returns, since the region is an object of its own.
HRGN MakeWindowRegion(int width, int height, int background_width, int background_height) {
  const LONG dx = width - background_width;
  const LONG dy = height - background_height;
  const std::size_t count = std::size(kRegionTable);
  std::vector<BYTE> buffer(sizeof(RGNDATAHEADER) + count * sizeof(RECT));
  RGNDATAHEADER header{};
  header.dwSize = sizeof(RGNDATAHEADER);
  header.iType = 1;
  header.nCount = DWORD(count);
  header.nRgnSize = DWORD(count * sizeof(RECT));
  header.rcBound = {kRegionBounds[0], kRegionBounds[1], kRegionBounds[2], kRegionBounds[3]};
  std::memcpy(buffer.data(), &header, sizeof header);
  // Edges past the split move with the window's size and the others stay, so a rectangle across
  // the split stretches. In a window 200 wider, 432 stays and 700 becomes 900.
  auto shift_x = [&](LONG x) { return x > kSplitX ? x + dx : x; };
  auto shift_y = [&](LONG y) { return y > kSplitY ? y + dy : y; };
  for (std::size_t i = 0; i < count; ++i) {
    const RegionRect& r = kRegionTable[i];
    const RECT rect{shift_x(r.left), shift_y(r.top), shift_x(r.right), shift_y(r.bottom)};
    std::memcpy(buffer.data() + sizeof header + i * sizeof(RECT), &rect, sizeof rect);
  }
  return ExtCreateRegion(nullptr, DWORD(buffer.size()), reinterpret_cast<const RGNDATA*>(buffer.data()));
}

}  // namespace imageroamer
