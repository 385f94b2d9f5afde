#include "ddraw/frame_convert.h"

#include <memory>

namespace norv::ddraw {
namespace {

std::uint32_t expand(std::uint32_t value, int bits) { return (value << (8 - bits)) | (value >> (2 * bits - 8)); }

// Every 16-bit value's colour, made once per layout: a flip then costs one lookup a pixel.
struct SixteenBitTable {
  std::array<std::uint32_t, 65536> colours{};
  explicit SixteenBitTable(bool five_six_five) {
    for (std::uint32_t v = 0; v < 65536; ++v) {
      std::uint32_t r = five_six_five ? expand(v >> 11, 5) : expand((v >> 10) & 31, 5);
      std::uint32_t g = five_six_five ? expand((v >> 5) & 63, 6) : expand((v >> 5) & 31, 5);
      std::uint32_t b = expand(v & 31, 5);
      colours[v] = (r << 16) | (g << 8) | b;
    }
  }
};

const std::array<std::uint32_t, 65536>& table_of(std::uint32_t depth) {
  static const auto five_six_five = std::make_unique<SixteenBitTable>(true);
  static const auto five_five_five = std::make_unique<SixteenBitTable>(false);
  return depth == 16 ? five_six_five->colours : five_five_five->colours;
}

}  // namespace

void convert_to_xrgb(const std::uint8_t* pixels, std::size_t pitch, std::uint32_t width, std::uint32_t height,
                     std::uint32_t depth, const std::array<std::uint32_t, 256>& palette, std::uint32_t* out) {
  for (std::uint32_t y = 0; y < height; ++y, pixels += pitch, out += width) {
    switch (depth) {
      case 8:
        for (std::uint32_t x = 0; x < width; ++x) out[x] = palette[pixels[x]];
        break;
      case 15:
      case 16: {
        const auto& colours = table_of(depth);
        for (std::uint32_t x = 0; x < width; ++x) out[x] = colours[pixels[2 * x] | (pixels[2 * x + 1] << 8)];
        break;
      }
      case 24:
        for (std::uint32_t x = 0; x < width; ++x)
          out[x] = pixels[3 * x] | (std::uint32_t(pixels[3 * x + 1]) << 8) | (std::uint32_t(pixels[3 * x + 2]) << 16);
        break;
      default:
        for (std::uint32_t x = 0; x < width; ++x)
          out[x] = (pixels[4 * x] | (std::uint32_t(pixels[4 * x + 1]) << 8) | (std::uint32_t(pixels[4 * x + 2]) << 16));
        break;
    }
  }
}

}  // namespace norv::ddraw
