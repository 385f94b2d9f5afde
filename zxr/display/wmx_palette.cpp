// The fixed palette of 8-bit screens: 16 chroma pairs by 14 luminance steps in entries
// 10..233, the entries the dithering of the raster's DitherToPalette8 aims at. Once the GDI
// palette exists the entry table gives way to the index table that DIB_PAL_COLORS needs.
#include <algorithm>
#include <array>
#include <vector>

#include "wmx_display.h"
#include "zxr/kernels/window_present.h"

namespace zxr {

HRESULT WmxDisplay::CreateDisplayPalette(LONG_PTR) {
  Lock lock(*this);
  if (displayMode_ != 7) return -1;
  paletteChanged_ = true;
  if (palette_ != nullptr) return 0;

  const std::array<PALETTEENTRY, 256> entries = display_palette_entries();
  std::copy(entries.begin(), entries.end(), paletteEntries_.begin());
  palette_ = create_display_palette(entries);
  if (palette_ == nullptr) return -1;
  for (std::size_t i = 0; i < paletteIndices_.size(); ++i) paletteIndices_[i] = static_cast<WORD>(i);
  return 0;
}

}  // namespace zxr
