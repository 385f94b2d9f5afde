#include "pixvert/core/bmp_codec/bmp_rle.h"

#include <algorithm>

namespace pixvert {

HRESULT decode_bmp_rle(std::span<const std::uint8_t> data, bool rle4, std::uint8_t* output,
                       std::uint32_t rows, std::uint32_t width, std::size_t stride) {
  std::size_t at = 0;
  std::uint32_t x = 0, y = 0;
  auto put = [&](std::uint8_t value) {
    if (y < rows && x < width) output[static_cast<std::size_t>(y) * stride + x] = value;
    ++x;
  };
  while (at < data.size()) {
    if (y >= rows) return S_OK;  // lines past the picture are dropped
    const std::uint8_t count = data[at++];
    if (at >= data.size()) return E_FAIL;
    const std::uint8_t value = data[at++];
    if (count != 0) {
      // A run: the value byte (RLE8) or its two nibbles in turn (RLE4); cut at the row end.
      for (std::uint32_t i = 0; i < count && x < width; ++i)
        put(rle4 ? static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return S_OK;
      case 2: {  // delta: right and up
        if (data.size() - at < 2) return E_FAIL;
        x = std::min(x + data[at], width);
        y = std::min(y + data[at + 1], rows);
        at += 2;
        break;
      }
      default: {  // an absolute run of `value` pixels, padded to a 16-bit boundary
        const std::size_t bytes = rle4 ? (value + 1u) / 2 : value;
        const std::size_t padded = (bytes + 1) & ~std::size_t{1};
        if (data.size() - at < bytes) return E_FAIL;
        for (std::uint32_t i = 0; i < value && x < width; ++i) {
          const std::uint8_t b = data[at + (rle4 ? i / 2 : i)];
          put(rle4 ? static_cast<std::uint8_t>(i % 2 == 0 ? b >> 4 : b & 0x0F) : b);
        }
        at += std::min(padded, data.size() - at);
        break;
      }
    }
  }
  return S_OK;
}

}  // namespace pixvert
