/*
 * Rotates a 24-bit picture by walking the output and looking up where each pixel came from. Setup
 * turns the source corners to find the output size, then derives a fixed-point mapping from output
 * back to source. Apply only reads that state, so it works with the direction and size of the
 * latest Setup, and its buffers must match them. For each row it first narrows the columns to
 * those that land inside the source, then steps through them by constant increments.
 */
#include "pipeline/rotation_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pipeline/dib_rows.h"

namespace fotrix {
namespace {

constexpr std::int64_t kOne = 65536;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
  // Plain division rounds towards zero, which would widen a span at negative values: -7 / 2 gives
  // -3, while this gives -4.
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// Narrows [first, last] to the x for which 0 <= a + x * b <= limit.
void Constrain(std::int64_t a, std::int64_t b, std::int64_t limit, std::int64_t* first, std::int64_t* last) {
  // The sign of b decides which bound limits which end. For a = -5, b = 2 and limit = 10, x runs
  // from 3 (value 1) to 7 (value 9). With b = 0 the value is constant, and one out of range
  // empties the span by putting last before first.
  if (b > 0) {
    *first = std::max(*first, CeilDiv(-a, b));
    *last = std::min(*last, FloorDiv(limit - a, b));
  } else if (b < 0) {
    *first = std::max(*first, CeilDiv(a - limit, -b));
    *last = std::min(*last, FloorDiv(a, -b));
  } else if (a < 0 || a > limit) {
    *last = *first - 1;
  }
}

}  // namespace

// Fills in the strides and mapping for the default size; a first Setup with those same defaults
// returns early and relies on them.
RotationEngine::RotationEngine() { ComputeSetup(); }

void RotationEngine::Setup(int rise, int run, int width, int height) {
  if (rise == rise_ && run == run_ && width == width_ && height == height_) return;
  rise_ = rise;
  run_ = run;
  width_ = width;
  height_ = height;
  ComputeSetup();
}

void RotationEngine::ComputeSetup() {
  const int width = std::max(width_, 1), height = std::max(height_, 1);
  const double angle = std::atan2(double(rise_), double(run_));
  // Holds for rise 0 with any run of 0 or more, so the direction (0, 0) also means no turn.
  identity_ = angle == 0.0;
  const double cos_a = std::cos(angle), sin_a = std::sin(angle);

  // The corners turned about the picture's centre, in order around the picture.
  const int source_x[4] = {0, width - 1, width - 1, 0};
  const int source_y[4] = {0, 0, height - 1, height - 1};
  double turned_x[4], turned_y[4];
  for (int i = 0; i < 4; ++i) {
    // The centre lies between the outer pixel centres: a width of 4 has its centre at 1.5.
    const double dx = source_x[i] - (width - 1) / 2.0, dy = source_y[i] - (height - 1) / 2.0;
    turned_x[i] = dx * cos_a - dy * sin_a;
    turned_y[i] = dx * sin_a + dy * cos_a;
  }
  const double min_x = *std::min_element(turned_x, turned_x + 4);
  const double min_y = *std::min_element(turned_y, turned_y + 4);
  int largest_x = 0, largest_y = 0, top = 0;
  for (int i = 0; i < 4; ++i) {
    turned_x[i] -= min_x;
    turned_y[i] -= min_y;
    // Rounds up, but ignores rounding noise below about a millionth: 479.0000000001 stays 479,
    // while 479.2 becomes 480. A quarter turn of 640 x 480 thus comes out 480 wide rather than
    // 481.
    largest_x = std::max(largest_x, int(turned_x[i] + 0.999999));
    largest_y = std::max(largest_y, int(turned_y[i] + 0.999999));
    if (turned_y[i] < turned_y[top] || (turned_y[i] == turned_y[top] && turned_x[i] < turned_x[top])) top = i;
  }
  output_width_ = largest_x + 1;
  output_height_ = largest_y + 1;
  for (int i = 0; i < 4; ++i) {
    const int from = (top + i) % 4;
    // 16.16 in 32 signed bits holds coordinates below 32768, which bounds the picture sizes these
    // corners can describe.
    corners_[std::size_t(i)] = {std::int32_t(std::lround(turned_x[from] * kOne)),
                                std::int32_t(std::lround(turned_y[from] * kOne)), std::int32_t(source_x[from] * kOne),
                                std::int32_t(source_y[from] * kOne)};
  }

  // Output pixel (x, y) lies at (x + min_x, y + min_y) about the centre; turning it back gives its
  // source position. The products are exact multiples of one, so stepping along a row or down the
  // edges moves the position by the same amounts as computing it afresh.
  const std::int64_t c = std::lround(cos_a * kOne), s = std::lround(sin_a * kOne);
  const std::int64_t mx = std::llround(min_x * kOne), my = std::llround(min_y * kOne);
  // A product of two 16.16 values has 32 fraction bits, hence the shift, and adding half the size
  // moves the origin from the centre to the corner. For a quarter turn of 640 x 480, min is
  // (-239.5, -319.5), so output (0, 0) comes from source (0, 479) and each step right goes one
  // source row up.
  u0_ = ((mx * c + my * s) >> 16) + std::int64_t(width - 1) * kOne / 2;
  v0_ = ((my * c - mx * s) >> 16) + std::int64_t(height - 1) * kOne / 2;
  du_dx_ = c;
  du_dy_ = s;
  dv_dx_ = -s;
  dv_dy_ = c;
  source_stride_ = DibStride(width, 24);
  destination_stride_ = DibStride(output_width_, 24);
}

void RotationEngine::SpanFor(std::int64_t y, std::int64_t* first, std::int64_t* last) const {
  *first = 0;
  *last = output_width_ - 1;
  // Both axes narrow the same span, so what remains is inside the source on both; it may be empty,
  // with last before first.
  Constrain(u0_ + y * du_dy_, du_dx_, std::int64_t(std::max(width_, 1) - 1) * kOne, first, last);
  Constrain(v0_ + y * dv_dy_, dv_dx_, std::int64_t(std::max(height_, 1) - 1) * kOne, first, last);
}

bool RotationEngine::Apply(std::span<std::uint8_t> destination, std::span<const std::uint8_t> source) const {
  const int width = std::max(width_, 1), height = std::max(height_, 1);
  const auto destination_size = std::size_t(destination_stride_ * output_height_);
  const auto source_size = std::size_t(source_stride_ * height);
  // The sizes count the padding of the last row too: 3 x 2 pixels need 24 bytes.
  if (destination.size() < destination_size || source.size() < source_size) return false;
  if (identity_) {
    // Without a turn the output has the source's size and stride, so the rows can be copied whole.
    std::memcpy(destination.data(), source.data(), destination_size);
    return true;
  }
  // Clears the row padding and the pixels outside the spans, which the loop below does not write.
  std::memset(destination.data(), 0, destination_size);
  const auto pixel = [&](std::int64_t x, std::int64_t y, int channel) -> std::uint64_t {
    // On the last source column or row the next neighbour is outside; its weight is 0 there, but
    // it is still asked for.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return source[std::size_t(y * source_stride_ + x * 3 + channel)];
  };
  for (std::int64_t y = 0; y < output_height_; ++y) {
    std::int64_t first = 0, last = 0;
    SpanFor(y, &first, &last);
    std::int64_t u = u0_ + y * du_dy_ + first * du_dx_;
    std::int64_t v = v0_ + y * dv_dy_ + first * dv_dx_;
    std::uint8_t* out = destination.data() + y * destination_stride_ + first * 3;
    for (std::int64_t x = first; x <= last; ++x, u += du_dx_, v += dv_dx_) {
      const std::int64_t ix = u >> 16, iy = v >> 16;
      // Takes the top 12 of the 16 fraction bits. The four weights sum to 4095 * 4095, just under
      // 1 << 24, so the shifted sum cannot pass 255; an even area of 255 gives 254.
      const std::uint64_t fx = std::uint64_t((u >> 4) & 4095), fy = std::uint64_t((v >> 4) & 4095);
      const std::uint64_t w00 = (4095 - fx) * (4095 - fy), w10 = fx * (4095 - fy);
      const std::uint64_t w01 = (4095 - fx) * fy, w11 = fx * fy;
      for (int channel = 0; channel < 3; ++channel)
        *out++ = std::uint8_t((pixel(ix, iy, channel) * w00 + pixel(ix + 1, iy, channel) * w10 +
                               pixel(ix, iy + 1, channel) * w01 + pixel(ix + 1, iy + 1, channel) * w11) >>
                              24);
    }
  }
  return true;
}

}  // namespace fotrix
