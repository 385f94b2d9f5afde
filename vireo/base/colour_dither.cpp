#include <mutex>

#include "base/colour_kernels.h"

namespace vireo {
namespace {

// The library keeps one generator for its whole life, so consecutive pictures continue the
// sequence; the lock makes conversions on two threads take turns with it.
std::mutex g_generatorLock;
DitherGenerator g_generator;

// A dithered component: `sum` above 255 saturates to `top`, else it is cut to `bits`.
inline std::uint16_t Component(int value, std::uint32_t noise, int bits) {
  const int sum = value + static_cast<int>(noise);
  const int top = (1 << bits) - 1;
  return static_cast<std::uint16_t>(sum > 255 ? top : sum >> (8 - bits));
}

// One row of 24-bit pixels to packed pixels; `out` may start where `in` does.
template <int GreenBits>
void ConvertRow(const std::uint8_t* in, std::uint8_t* out, int width, DitherGenerator& generator) {
  constexpr std::uint32_t kGreenNoise = GreenBits == 6 ? 3 : 7;
  constexpr int kRedShift = 5 + GreenBits;
  for (int x = 0; x < width; ++x, in += 3, out += 2) {
    // All three bytes are read before the two output bytes land on them.
    const int blue = in[0], green = in[1], red = in[2];
    const std::uint16_t r = Component(red, generator.Step() & 7, 5);
    const std::uint16_t g = Component(green, generator.Step() & kGreenNoise, GreenBits);
    const std::uint16_t b = Component(blue, generator.Step() & 7, 5);
    const auto packed = static_cast<std::uint16_t>(r << kRedShift | g << 5 | b);
    out[0] = static_cast<std::uint8_t>(packed & 0xFF);
    out[1] = static_cast<std::uint8_t>(packed >> 8);
  }
}

template <int GreenBits>
bool ConvertDithered(std::span<std::uint8_t> picture, int width, int pitch, int height, DitherGenerator& generator) {
  if (!PictureFits(picture.size(), width, height, pitch, 3)) return false;
  for (int y = 0; y < height; ++y) {
    ConvertRow<GreenBits>(picture.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch),
                          picture.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 2, width,
                          generator);
  }
  return true;
}

}  // namespace

bool Convert24To15Dithered(std::span<std::uint8_t> picture, int width, int pitch, int height,
                           DitherGenerator& generator) {
  return ConvertDithered<5>(picture, width, pitch, height, generator);
}

bool Convert24To16Dithered(std::span<std::uint8_t> picture, int width, int pitch, int height,
                           DitherGenerator& generator) {
  return ConvertDithered<6>(picture, width, pitch, height, generator);
}

bool Convert24To15Dithered(std::span<std::uint8_t> picture, int width, int pitch, int height) {
  std::lock_guard lock(g_generatorLock);
  return ConvertDithered<5>(picture, width, pitch, height, g_generator);
}

bool Convert24To16Dithered(std::span<std::uint8_t> picture, int width, int pitch, int height) {
  std::lock_guard lock(g_generatorLock);
  return ConvertDithered<6>(picture, width, pitch, height, g_generator);
}

namespace {

// Where each of `height` rows of `width` pixels starts in the generator's run; the generator
// ends past the last row.
std::vector<DitherGenerator> RowStarts(int width, int height, DitherGenerator& generator) {
  std::vector<DitherGenerator> starts(static_cast<std::size_t>(height > 0 ? height : 0));
  for (DitherGenerator& start : starts) {
    start = generator;
    for (int step = 0; step < 3 * width; ++step) generator.Step();
  }
  return starts;
}

std::vector<DitherGenerator> LibraryRowStarts(int width, int height) {
  std::lock_guard lock(g_generatorLock);
  return RowStarts(width, height, g_generator);
}

}  // namespace

DitheredRows::DitheredRows(int width, int height, int bitsPerPixel, DitherGenerator& generator)
    : width_(width), sixBitGreen_(bitsPerPixel == 16), rowStarts_(RowStarts(width, height, generator)) {}

DitheredRows::DitheredRows(int width, int height, int bitsPerPixel)
    : width_(width), sixBitGreen_(bitsPerPixel == 16), rowStarts_(LibraryRowStarts(width, height)) {}

void DitheredRows::Convert(int y, const std::uint8_t* in, std::uint8_t* out) const {
  DitherGenerator generator = rowStarts_[static_cast<std::size_t>(y)];
  if (sixBitGreen_) {
    ConvertRow<6>(in, out, width_, generator);
  } else {
    ConvertRow<5>(in, out, width_, generator);
  }
}

void ResetDitherGeneratorForTesting() {
  std::lock_guard lock(g_generatorLock);
  g_generator = DitherGenerator{};
}

}  // namespace vireo
