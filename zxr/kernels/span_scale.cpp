#include "zxr/kernels/span_scale.h"

#include <algorithm>
#include <cstdint>

namespace zxr {

namespace {

// A texel sample: up to four bytes.
struct Sample {
  std::uint8_t c[4];
};

// Bilinear sample at (u, v): 12-bit fractions, weights gx*gy, fx*gy, gx*fy, fx*fy whose sum is
// 4095 squared, the weighted sum shifted right by 24.
template <int Bytes>
Sample bilinear(const ZxrSpan& s, std::int64_t u, std::int64_t v) {
  const std::uint64_t fx = static_cast<std::uint64_t>(u >> 4) & 0xFFF, fy = static_cast<std::uint64_t>(v >> 4) & 0xFFF;
  const std::uint64_t gx = fx ^ 0xFFF, gy = fy ^ 0xFFF;
  const std::uint8_t* p = s.source + (v >> 16) * s.sourceStride + (u >> 16) * Bytes;
  // A neighbour whose weight is zero is not read, so sampling at whole texel positions never
  // touches the texel past the texture's last column or row.
  const std::ptrdiff_t right = fx ? Bytes : 0;
  const std::uint8_t* below = fy ? p + s.sourceStride : p;
  Sample out{};
  for (int c = 0; c < Bytes; ++c) {
    const std::uint64_t sum =
        p[c] * gx * gy + p[right + c] * fx * gy + below[c] * gx * fy + below[right + c] * fx * fy;
    out.c[c] = static_cast<std::uint8_t>(sum >> 24);
  }
  return out;
}

template <int Bytes>
Sample nearest(const ZxrSpan& s, std::int64_t u, std::int64_t v) {
  const std::uint8_t* p = s.source + (v >> 16) * s.sourceStride + (u >> 16) * Bytes;
  Sample out{};
  for (int c = 0; c < Bytes; ++c) out.c[c] = p[c];
  return out;
}

// Walks the span's rows and pixels; `pixel(dst, u, v)` draws one pixel at dst.
template <int DstBytes, class Pixel>
void walk_span(const ZxrSpan& s, bool backOff, Pixel&& pixel, SpanRule rule = {}) {
  std::int64_t left = s.leftX, right = s.rightX, u = s.u, v = s.v;
  std::uint8_t* row = s.destinationRow;
  for (int r = 0; r < s.rows; ++r) {
    std::int64_t pu = u, pv = v;
    if (backOff) {
      const std::int64_t fraction = (left >> 8) & 0xFF;
      if (rule.stepShiftedFirst) {
        pu -= (std::int64_t{s.uStepPixel} >> 8) * fraction;
        pv -= (std::int64_t{s.vStepPixel} >> 8) * fraction;
      } else {
        pu -= (fraction * s.uStepPixel) >> 8;
        pv -= (fraction * s.vStepPixel) >> 8;
      }
    }
    for (std::int64_t x = left >> 16; x < (right >> 16); ++x) {
      if (!rule.onlyPositive || (pu > 0 && pv > 0)) pixel(row + x * DstBytes, pu, pv);
      pu += s.uStepPixel;
      pv += s.vStepPixel;
    }
    left += s.leftXStep;
    right += s.rightXStep;
    u += s.uStepRow;
    v += s.vStepRow;
    row += s.destinationStride;
  }
}

}  // namespace

void scale_span_bilinear_24(const ZxrSpan& span, SpanRule rule) {
  walk_span<3>(
      span, true,
      [&](std::uint8_t* d, std::int64_t u, std::int64_t v) {
        const Sample s = bilinear<3>(span, u, v);
        std::copy(s.c, s.c + 3, d);
      },
      rule);
}

void scale_span_nearest_24(const ZxrSpan& span) {
  walk_span<3>(span, false, [&](std::uint8_t* d, std::int64_t u, std::int64_t v) {
    const Sample s = nearest<3>(span, u, v);
    std::copy(s.c, s.c + 3, d);
  });
}

void scale_span_bilinear_32(const ZxrSpan& span) {
  walk_span<4>(span, true, [&](std::uint8_t* d, std::int64_t u, std::int64_t v) {
    const Sample s = bilinear<4>(span, u, v);
    const int a = s.c[0], under = d[0];
    const int alpha = a + under * (255 - a) / 256;
    if (alpha == 0) return;
    d[0] = static_cast<std::uint8_t>(alpha);
    // The colours move towards the sample by the sample's share of the combined alpha.
    for (int c = 1; c < 4; ++c) d[c] = static_cast<std::uint8_t>(d[c] + (s.c[c] - d[c]) * a / alpha);
  });
}

void scale_span_bilinear_24b(const ZxrSpan& span) {
  walk_span<3>(span, true, [&](std::uint8_t* d, std::int64_t u, std::int64_t v) {
    const Sample s = bilinear<4>(span, u, v);
    const int keep = 255 - s.c[0];
    for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(std::min(255, (keep * d[c] + 256 * s.c[c + 1]) / 256));
  });
}

}  // namespace zxr
