#include "gradient.h"

#include <algorithm>
#include <array>

namespace zxr {

namespace {

constexpr int kFraction = 23;
constexpr std::int64_t kHalf = std::int64_t{1} << (kFraction - 1);

struct Area {
  int left, top, right, bottom;
};

// The record's area clipped, or false when the record lies outside the clip or nothing is left.
bool clip_record(const ZxrGradientRecord& r, const RECT& clip, Area& out) {
  const std::int64_t right = std::int64_t{r.x} + r.width, bottom = std::int64_t{r.y} + r.height;
  if (right < clip.left || bottom < clip.top || clip.right < r.x || clip.bottom < r.y) return false;
  out = {std::max<int>(r.x, clip.left), std::max<int>(r.y, clip.top),
         static_cast<int>(std::min<std::int64_t>(right, clip.right)),
         static_cast<int>(std::min<std::int64_t>(bottom, clip.bottom))};
  return out.right > out.left && out.bottom > out.top;
}

// One channel's plane of values: the left edge and the horizontal increment, both moving per
// row. Byte `shift` of each corner value is the channel.
class Channel {
 public:
  Channel(const ZxrGradientRecord& r, int shift, std::int64_t bias) {
    auto corner = [shift](DWORD v) { return static_cast<std::int64_t>((v >> shift) & 0xFF) << kFraction; };
    const std::int64_t across = std::max(r.width - 1, 1), down = std::max(r.height - 1, 1);
    const std::int64_t tl = corner(r.topLeft), tr = corner(r.topRight);
    const std::int64_t leftStep = (corner(r.bottomLeft) - tl) / down;
    const std::int64_t rightStep = (corner(r.bottomRight) - tr) / down;
    left_ = tl + bias;
    leftStep_ = leftStep;
    increment_ = (tr - tl) / across;
    incrementStep_ = (rightStep - leftStep) / across;
  }
  // Moves the start to (column, row) of the record.
  void skip(std::int64_t columns, std::int64_t rows) {
    left_ += leftStep_ * rows;
    increment_ += incrementStep_ * rows;
    start_ = left_ + increment_ * columns;
    columns_ = columns;
  }
  std::int64_t value() const { return value_; }
  std::int64_t increment() const { return increment_; }
  void begin_row() { value_ = start_; }
  void next_pixel() { value_ += increment_; }
  void next_row() {
    left_ += leftStep_;
    increment_ += incrementStep_;
    start_ = left_ + increment_ * columns_;
  }

 private:
  std::int64_t left_ = 0, leftStep_ = 0, increment_ = 0, incrementStep_ = 0, start_ = 0, value_ = 0;
  std::int64_t columns_ = 0;
};

std::uint8_t to_byte(std::int64_t accumulator) {
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(accumulator >> kFraction, 0, 255));
}

// Walks the clipped area pixel by pixel with the given channels; `pixel` gets the pixel and
// the channels' current accumulators.
template <std::size_t N, class PixelFn>
void walk(std::uint8_t* bits, std::ptrdiff_t stride, const ZxrGradientRecord& r, const Area& a,
          std::array<Channel, N>& channels, PixelFn&& pixel) {
  for (auto& c : channels) c.skip(a.left - r.x, a.top - r.y);
  for (int y = a.top; y < a.bottom; ++y) {
    auto* p = bits + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(a.left) * 3;
    for (auto& c : channels) c.begin_row();
    for (int x = a.left; x < a.right; ++x, p += 3) {
      pixel(p, channels);
      for (auto& c : channels) c.next_pixel();
    }
    for (auto& c : channels) c.next_row();
  }
}

}  // namespace

void gradient_rect_24(std::uint8_t* bits, std::ptrdiff_t stride, const ZxrGradientRecord& record,
                      const RECT& clip) {
  Area a{};
  if (!clip_record(record, clip, a)) return;
  std::array<Channel, 3> channels{Channel(record, 8, kHalf), Channel(record, 16, kHalf), Channel(record, 24, kHalf)};
  walk(bits, stride, record, a, channels, [](std::uint8_t* p, const std::array<Channel, 3>& c) {
    for (int i = 0; i < 3; ++i) p[i] = to_byte(c[i].value());
  });
}

void blend_gradient_rect_24(const BlendTable& t, std::uint8_t* bits, std::ptrdiff_t stride,
                            const ZxrGradientRecord& record, const RECT& clip) {
  Area a{};
  if (!clip_record(record, clip, a)) return;
  const bool levels = record.topLeft < 256 && record.topRight < 256 && record.bottomLeft < 256 &&
                      record.bottomRight < 256;
  if (levels) {
    std::array<Channel, 1> level{Channel(record, 0, kHalf)};
    walk(bits, stride, record, a, level, [&t](std::uint8_t* p, const std::array<Channel, 1>& c) {
      const std::uint8_t* scale = t.row(to_byte(c[0].value()));
      for (int i = 0; i < 3; ++i) p[i] = scale[p[i]];
    });
    return;
  }
  // Alpha is used with its fraction (16.16 after the shift by 7), unrounded, so that an alpha
  // of 0 leaves the pixel exactly as it is.
  std::array<Channel, 4> channels{Channel(record, 0, 0), Channel(record, 8, kHalf), Channel(record, 16, kHalf),
                                  Channel(record, 24, kHalf)};
  walk(bits, stride, record, a, channels, [](std::uint8_t* p, const std::array<Channel, 4>& c) {
    const std::int64_t alpha = std::clamp<std::int64_t>(c[0].value(), 0, std::int64_t{255} << kFraction) >> 7;
    for (int i = 0; i < 3; ++i) {
      const std::int64_t colour = to_byte(c[i + 1].value());
      p[i] = static_cast<std::uint8_t>(p[i] + (((colour - p[i]) * alpha) >> 24));
    }
  });
}

}  // namespace zxr
