// The fixed palette of 8-bit screens: 16 chroma pairs by 14 luminance steps in entries
// 10..233, the entries the dithering of the raster's DitherToPalette8 aims at. Once the GDI
// palette exists the entry table gives way to the index table that DIB_PAL_COLORS needs.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "wmx_display.h"

namespace zxr {

namespace {

constexpr std::array<double, 4> kBlueChroma{-108.0, -36.0, 0.0, 72.0};
constexpr std::array<double, 4> kRedChroma{-36.0, 0.0, 36.0, 91.0};
constexpr int kSteps = 14;
constexpr int kFirstEntry = 10;

BYTE channel(double value) { return static_cast<BYTE>(std::clamp(static_cast<int>(value + 0.5), 0, 255)); }

}  // namespace

HRESULT WmxDisplay::CreateDisplayPalette(LONG_PTR) {
  Lock lock(*this);
  if (displayMode_ != 7) return -1;
  paletteChanged_ = true;
  if (palette_ != nullptr) return 0;

  paletteEntries_.fill(PALETTEENTRY{0, 0, 0, 0});
  for (int pair = 0; pair < 16; ++pair) {
    const double cb = kBlueChroma[pair % 4] * 0.6;
    const double cr = kRedChroma[pair / 4] * 0.6;
    for (int step = 0; step < kSteps; ++step) {
      const double luminance = 255.0 * step / 13.0;
      PALETTEENTRY& entry = paletteEntries_[kFirstEntry + kSteps * pair + step];
      entry.peBlue = channel(luminance + 1.772 * cb);
      entry.peGreen = channel(luminance - 0.344136 * cb - 0.714136 * cr);
      entry.peRed = channel(luminance + 1.402 * cr);
      entry.peFlags = PC_NOCOLLAPSE;
    }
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
