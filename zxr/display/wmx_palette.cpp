// The fixed palette of 8-bit screens: 16 chroma pairs by 14 luminance steps in entries
// 10..233, the entries the dithering of the raster's DitherToPalette8 aims at. Once the GDI
// palette exists the entry table gives way to the index table that DIB_PAL_COLORS needs.
#include <algorithm>
#include <array>
#include <vector>

#include "wmx_display.h"
#include "zxr/kernels/dither_palette8.h"

namespace zxr {

HRESULT WmxDisplay::CreateDisplayPalette(LONG_PTR) {
  Lock lock(*this);
  if (displayMode_ != 7) return -1;
  paletteChanged_ = true;
  if (palette_ != nullptr) return 0;

  const std::array<Px24, 256> colours = display_palette8();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const int index = static_cast<int>(i);
    const bool grid = index >= kDitherFirstIndex && index < kDitherFirstIndex + 16 * kDitherLuminanceLevels;
    paletteEntries_[i] = PALETTEENTRY{colours[i].r, colours[i].g, colours[i].b, BYTE(grid ? PC_NOCOLLAPSE : 0)};
  }
  std::vector<BYTE> record(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(record.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = 256;
  std::copy(paletteEntries_.begin(), paletteEntries_.end(), logical->palPalEntry);
  palette_ = CreatePalette(logical);
  if (palette_ == nullptr) return -1;
  for (std::size_t i = 0; i < paletteIndices_.size(); ++i) paletteIndices_[i] = static_cast<WORD>(i);
  return 0;
}

}  // namespace zxr
