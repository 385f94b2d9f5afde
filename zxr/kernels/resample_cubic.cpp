/*
 * Resamples byte pixels with four weights per axis, one routine serving several pixel layouts
 * through CubicLayout. Unusable scales, sizes and start positions return early and leave the
 * destination untouched. The horizontal taps are then prepared once; for each output row, four
 * source rows are combined into one row of floats, from which the output pixels are weighted.
 * Values stay in float between the two passes, so rounding to bytes happens once.
 */
#include "zxr/kernels/resample_cubic.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zxr/kernels/tables.h"

namespace zxr {

namespace {

// Adding a half before the truncating cast rounds to nearest: 99.6 becomes 100.1, then 100. The
// clamp is needed because cubic weights can be negative and overshoot the byte range.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

}  // namespace

void resample_cubic(const CubicJob& job, const CubicLayout& l) {
  if (job.width <= 0 || job.height <= 0) return;
  // Written as a negated comparison so that NaN is rejected too.
  if (!(job.scaleX > 0.0f) || !(job.scaleY > 0.0f)) return;
  const auto count = [&l](float size) { return l.countByTruncation ? std::trunc(size + 0.5f) : std::round(size); };
  const float srcColsF = count(static_cast<float>(job.width) / job.scaleX);
  const float srcRowsF = count(static_cast<float>(job.height) / job.scaleY);
  // These bounds leave at least one source pixel per axis and keep the casts to int in range.
  if (!(srcColsF >= 1.0f && srcColsF < 1e8f) || !(srcRowsF >= 1.0f && srcRowsF < 1e8f)) return;
  const int srcCols = static_cast<int>(srcColsF), srcRows = static_cast<int>(srcRowsF);
  const float one = static_cast<float>(std::int64_t{1} << l.fractionBits);
  // Start positions that do not fit the fixed-point accumulators lie far outside any picture.
  constexpr float kReach = 4.0e18f;
  // The negated form also stops NaN and infinity, whose conversion to a 64-bit integer would be
  // undefined.
  if (!(std::fabs(job.startX * one) < kReach) || !(std::fabs(l.startYRaw ? job.startY : job.startY * one) < kReach)) {
    return;
  }
  // Steps are source pixels per output pixel: scale 2 with 16 fraction bits gives 65536 / 2 =
  // 32768, half a pixel.
  const auto stepX = static_cast<std::int64_t>(one / job.scaleX);
  const auto stepY = static_cast<std::int64_t>(one / job.scaleY);
  const auto startX = static_cast<std::int64_t>(job.startX * one);
  const auto startY = static_cast<std::int64_t>(l.startYRaw ? job.startY : job.startY * one);
  const CubicWeights& weights = cubic_weights();
  // Leaves the top eight fraction bits as the weight index. With 16 fraction bits, position
  // 0x18000 is pixel 1, index 128.
  const int shift = l.fractionBits - 8;
  // Kept at or below the last column, since std::clamp requires ordered bounds.
  const std::int64_t lowest = std::min(l.lowestColumn, srcCols - 1);

  auto source_row = [&](std::int64_t r) {
    return job.source + static_cast<std::ptrdiff_t>(std::clamp<std::int64_t>(r, 0, srcRows - 1)) * job.sourceStride;
  };
  std::vector<float> columns(static_cast<std::size_t>(srcCols) * static_cast<std::size_t>(l.channels));
  // Every row samples the same columns: their taps and weights are worked out once.
  struct Window {
    std::size_t taps[4];
    const CubicWeights::value_type* weights;
  };
  std::vector<Window> windows(static_cast<std::size_t>(job.width));
  std::int64_t position = startX;
  for (Window& window : windows) {
    // The shift rounds down for negative positions too: with 16 fraction bits, -1 gives pixel -1
    // and weight index 255, so sampling stays continuous across zero.
    const std::int64_t ix = position >> l.fractionBits;
    window.weights = &weights[static_cast<std::size_t>((position >> shift) & 0xFF)];
    for (int t = 0; t < 4; ++t) {
      window.taps[t] = static_cast<std::size_t>(std::clamp<std::int64_t>(ix + t + l.firstTap, lowest, srcCols - 1)) *
                       static_cast<std::size_t>(l.channels);
    }
    position += stepX;
  }
  std::int64_t y = startY;
  for (int i = 0; i < job.height; ++i, y += stepY) {
    const std::int64_t iy = y >> l.fractionBits;
    const auto& wy = weights[static_cast<std::size_t>((y >> shift) & 0xFF)];
    const std::uint8_t* rows[4] = {source_row(iy - 1), source_row(iy), source_row(iy + 1), source_row(iy + 2)};
    for (int x = 0; x < srcCols; ++x) {
      for (int c = 0; c < l.channels; ++c) {
        const std::size_t at = static_cast<std::size_t>(x * l.srcBytes + l.srcFirst + c);
        columns[static_cast<std::size_t>(x * l.channels + c)] =
            wy[0] * rows[0][at] + wy[1] * rows[1][at] + wy[2] * rows[2][at] + wy[3] * rows[3][at];
      }
    }
    std::uint8_t* out = job.destination + static_cast<std::ptrdiff_t>(i) * job.destinationStride;
    for (int j = 0; j < job.width; ++j) {
      const Window& window = windows[static_cast<std::size_t>(j)];
      const auto& wx = *window.weights;
      const std::size_t* taps = window.taps;
      std::uint8_t* px = out + static_cast<std::ptrdiff_t>(j) * l.dstBytes;
      // No source channel feeds this byte when three channels go into four-byte pixels.
      if (l.dstBytes == 4 && l.channels == 3) px[0] = 255;
      for (int c = 0; c < l.channels; ++c) {
        const std::size_t cc = static_cast<std::size_t>(c);
        px[l.dstFirst + c] = to_byte(wx[0] * columns[taps[0] + cc] + wx[1] * columns[taps[1] + cc] +
                                     wx[2] * columns[taps[2] + cc] + wx[3] * columns[taps[3] + cc]);
      }
    }
  }
}

}  // namespace zxr
