// The help server's way onto a palette display: the fixed palette of the nearest-colour lookup
// (stored with entry 9 as (166, 202, 240)) and a serpentine Floyd-Steinberg diffusion that
// looks every pixel up with the errors it has received.
#include <algorithm>
#include <cstdint>

#include "foundation/library_palette.h"
#include "foundation/nearest_colour.h"

namespace {

// Reduces a 24-bit picture to palette indices, passing each pixel's rounding error on to
// neighbours not yet visited. The palette is built once and then shared by all callers. The errors
// are added into the source buffer itself, so DitherToFixedPalette changes its input, and a caller
// that still needs the picture must pass a copy.
std::array<PALETTEENTRY, 256> build_help_entries() {
  std::array<PALETTEENTRY, 256> entries{};
  const auto& fixed = norv::foundation::FixedPalette();
  for (int i = 0; i < 256; ++i) entries[i] = {fixed[i].red, fixed[i].green, fixed[i].blue, 0};
  entries[9] = {166, 202, 240, 0};
  return entries;
}

// The share is cut towards zero and the sum held to a byte: error -10 at 7 sixteenths is -70 / 16
// = -4.
void add_share(std::uint8_t* pixel, const int error[3], int sixteenths) {
  for (int k = 0; k < 3; ++k)
    pixel[k] = static_cast<std::uint8_t>(std::clamp(pixel[k] + error[k] * sixteenths / 16, 0, 255));
}

}  // namespace

const std::array<PALETTEENTRY, 256>& GetHelpPaletteEntries() {
  static const std::array<PALETTEENTRY, 256> entries = build_help_entries();
  return entries;
}

void DitherToFixedPalette(std::uint8_t* source, std::uint8_t* destination, int width, int height, int source_stride,
                          int destination_stride) {
  if (source == nullptr || destination == nullptr || width <= 0 || height <= 0) return;
  const auto& palette = GetHelpPaletteEntries();
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = source + static_cast<std::ptrdiff_t>(y) * source_stride;
    // The last row has nothing below it, so its downward shares are dropped.
    std::uint8_t* below = y + 1 < height ? row + source_stride : nullptr;
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * destination_stride;
    const bool forward = y % 2 == 0;
    const int step = forward ? 1 : -1;
    for (int i = 0; i < width; ++i) {
      const int x = forward ? i : width - 1 - i;
      std::uint8_t* pixel = row + 3 * x;
      const unsigned index = MatchPaletteColour(pixel);
      out[x] = static_cast<std::uint8_t>(index);
      const PALETTEENTRY& e = palette[index];
      // Pixels are stored blue first, and the error follows that order.
      const int error[3] = {pixel[0] - e.peBlue, pixel[1] - e.peGreen, pixel[2] - e.peRed};
      const int ahead = x + step;
      const int behind = x - step;
      // The shares 7, 3, 5 and 1 make up 16. ahead and behind swap sides on odd rows, so the
      // pattern mirrors with the direction of travel.
      if (ahead >= 0 && ahead < width) add_share(row + 3 * ahead, error, 7);
      if (below == nullptr) continue;
      if (behind >= 0 && behind < width) add_share(below + 3 * behind, error, 3);
      add_share(below + 3 * x, error, 5);
      if (ahead >= 0 && ahead < width) add_share(below + 3 * ahead, error, 1);
    }
  }
}
