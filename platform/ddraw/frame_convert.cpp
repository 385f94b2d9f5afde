#include "ddraw/frame_convert.h"

#include <cstring>

namespace norv::ddraw {
namespace {

// One row of each layout to 0x00RRGGBB; the layout is chosen once a frame, and each row is a
// plain loop.
using RowKernel = void (*)(const std::uint8_t* in, std::uint32_t width,
                           const std::array<std::uint32_t, 256>& palette, std::uint32_t* out);

void row_from_indices(const std::uint8_t* in, std::uint32_t width, const std::array<std::uint32_t, 256>& palette,
                      std::uint32_t* out) {
  for (std::size_t x = 0; x < width; ++x) out[x] = palette[in[x]];
}

// Five- and six-bit channels widen to eight bits by repeating their top bits below them.
template <bool FiveSixFive>
std::uint32_t widen_sixteen(std::uint32_t v) {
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
  return (r << 16) | (g << 8) | b;
}

// Every bit of a widened pixel comes from one byte of the raw one or the other, never from both,
// so a pixel is the OR of its low byte's and its high byte's share: two lookups in tables small
// enough to stay in the first-level cache.
struct SixteenTables {
  std::array<std::uint32_t, 256> low;
  std::array<std::uint32_t, 256> high;
};

template <bool FiveSixFive>
const SixteenTables& sixteen_tables() {
  static const SixteenTables tables = [] {
    SixteenTables made{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
      made.low[byte] = widen_sixteen<FiveSixFive>(byte);
      made.high[byte] = widen_sixteen<FiveSixFive>(byte << 8);
    }
    return made;
  }();
  return tables;
}

template <bool FiveSixFive>
void row_from_sixteen(const std::uint8_t* in, std::uint32_t width, const std::array<std::uint32_t, 256>&,
                      std::uint32_t* out) {
  const SixteenTables& tables = sixteen_tables<FiveSixFive>();
  for (std::size_t x = 0; x < width; ++x) out[x] = tables.low[in[2 * x]] | tables.high[in[2 * x + 1]];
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
