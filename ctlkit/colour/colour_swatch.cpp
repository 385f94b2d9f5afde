// The chooser's colour arithmetic and its swatch picture.
#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "colour/norv_color_selection.h"
#include "ctlkit/bitmap.h"
#include "ctlkit/classes.h"
#include "pixvert/ids.h"

namespace ctlkit {

// The value is clamped first, then the old byte is masked out and the new one shifted in. With
// colour 0x102030, the green slider and a value of 300, the value becomes 255 and the result is
// 0x10FF30; red stays 0x30 and blue 0x10.
COLORREF WithComponent(COLORREF colour, long command, long value) {
  // A slider keeps to 0..255; a component never spills into its neighbour all the same.
  const COLORREF component = COLORREF(std::clamp(value, 0L, 255L));
  switch (command) {
    case kChooserRedSlider:
    case kChooserRedDigits: return (colour & 0xFFFF00) | component;
    case kChooserGreenSlider:
    case kChooserGreenDigits: return (colour & 0xFF00FF) | component << 8;
    case kChooserBlueSlider:
    case kChooserBlueDigits: return (colour & 0x00FFFF) | component << 16;
    default: return colour;
  }
}

ComRef<IPixvertImage> MakeSwatchPicture(COLORREF colour) {
  ComRef<IPixvertImage> rows;
  ComRef<IPixvertImage> swatch;
  if (FAILED(CreateObjectByClass(CLSID_PixImage, IID_IPixvertImage, rows.put_void())) || !rows ||
      FAILED(rows->Create(kSwatchWidth, kSwatchHeight, kBitmapRgb24)))
    return swatch;
  SNorvBitMap* map = nullptr;
  // The fill loop writes through the raw pointer by the constants alone, so the bitmap must have
  // exactly that size. A negative height passes too.
  if (FAILED(rows->GetSNorvBitMap(&map)) || map == nullptr || map->bits == nullptr || map->header == nullptr ||
      map->header->biWidth != kSwatchWidth || std::abs(map->header->biHeight) != kSwatchHeight)
    return swatch;
  // Every row alike, so the row order does not matter.
  const std::size_t stride = (std::size_t(kSwatchWidth) * 3 + 3) & ~std::size_t(3);
  // A row is 64 * 3 = 192 bytes, already a multiple of four, so the rounding adds no padding at
  // this width.
  for (long y = 0; y < kSwatchHeight; ++y) {
    BYTE* pixel = static_cast<BYTE*>(map->bits) + std::size_t(y) * stride;
    for (long x = 0; x < kSwatchWidth; ++x, pixel += 3) {
      // 24-bit rows hold blue first, while COLORREF holds red in its low byte.
      pixel[0] = GetBValue(colour);
      pixel[1] = GetGValue(colour);
      pixel[2] = GetRValue(colour);
    }
  }
  // Callers take null as failure, so whatever a failed conversion left is dropped.
  if (FAILED(rows->ConvertTo(kBitmapAlpha32, swatch.put(), nullptr))) swatch.reset();
  return swatch;
}

}  // namespace ctlkit
