#include "ddraw/frame_convert.h"

#include <cstring>

namespace norv::ddraw {
namespace {

// One row of each layout to 0x00RRGGBB; the layout is chosen once a frame, and each row is a
// plain loop of shifts and masks the compiler can vectorise (no per-pixel table lookups).
using RowKernel = void (*)(const std::uint8_t* in, std::uint32_t width,
                           const std::array<std::uint32_t, 256>& palette, std::uint32_t* out);

void row_from_indices(const std::uint8_t* in, std::uint32_t width, const std::array<std::uint32_t, 256>& palette,
                      std::uint32_t* out) {
  for (std::size_t x = 0; x < width; ++x) out[x] = palette[in[x]];
}

// Five- and six-bit channels widen to eight bits by repeating their top bits below them.
template <bool FiveSixFive>
void row_from_sixteen(const std::uint8_t* in, std::uint32_t width, const std::array<std::uint32_t, 256>&,
                      std::uint32_t* out) {
  for (std::size_t x = 0; x < width; ++x) {
    std::uint16_t raw;
    std::memcpy(&raw, in + 2 * x, sizeof raw);
    const std::uint32_t v = raw;
    const std::uint32_t r5 = FiveSixFive ? v >> 11 : (v >> 10) & 31;
    const std::uint32_t b5 = v & 31;
    const std::uint32_t r = (r5 << 3) | (r5 >> 2);
    const std::uint32_t b = (b5 << 3) | (b5 >> 2);
    std::uint32_t g;
    if constexpr (FiveSixFive) {
      const std::uint32_t g6 = (v >> 5) & 63;
      g = (g6 << 2) | (g6 >> 4);
    } else {
      const std::uint32_t g5 = (v >> 5) & 31;
      g = (g5 << 3) | (g5 >> 2);
    }
    out[x] = (r << 16) | (g << 8) | b;
  }
}

void row_from_rgb24(const std::uint8_t* in, std::uint32_t width, const std::array<std::uint32_t, 256>&,
                    std::uint32_t* out) {
  for (std::size_t x = 0; x < width; ++x)
    out[x] = in[3 * x] | (std::uint32_t(in[3 * x + 1]) << 8) | (std::uint32_t(in[3 * x + 2]) << 16);
}

void row_from_xrgb32(const std::uint8_t* in, std::uint32_t width, const std::array<std::uint32_t, 256>&,
                     std::uint32_t* out) {
  for (std::size_t x = 0; x < width; ++x)
    out[x] = in[4 * x] | (std::uint32_t(in[4 * x + 1]) << 8) | (std::uint32_t(in[4 * x + 2]) << 16);
}

RowKernel kernel_for(std::uint32_t depth) {
  switch (depth) {
    case 8: return row_from_indices;
    case 15: return row_from_sixteen<false>;
    case 16: return row_from_sixteen<true>;
    case 24: return row_from_rgb24;
    default: return row_from_xrgb32;
  }
}

}  // namespace

void convert_to_xrgb(const std::uint8_t* pixels, std::size_t pitch, std::uint32_t width, std::uint32_t height,
                     std::uint32_t depth, const std::array<std::uint32_t, 256>& palette, std::uint32_t* out) {
  const RowKernel row = kernel_for(depth);
  for (std::uint32_t y = 0; y < height; ++y, pixels += pitch, out += width) row(pixels, width, palette, out);
}

}  // namespace norv::ddraw
