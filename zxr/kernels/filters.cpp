#include "zxr/kernels/filters.h"

#include <algorithm>
#include <vector>

namespace zxr {

namespace {

// Column sums of one box: one 32-bit sum per byte of a row over a window of 2 * half rows.
class ColumnSums {
 public:
  ColumnSums(ConstPlane<Px32> src, int half) : src_(src), half_(half), sums_(bytes_per_row(src)) {
    // The window of row 0: rows -half .. half - 1, rows above the picture being row 0.
    add(0, static_cast<std::uint32_t>(half));
    for (int y = 0; y < half; ++y) add(y, 1);
  }
  // Slides the window from output row y to y + 1.
  void advance(int y) {
    add(y + half_, 1);
    subtract(y - half_);
  }
  const std::vector<std::uint32_t>& sums() const { return sums_; }

 private:
  static std::size_t bytes_per_row(ConstPlane<Px32> p) { return static_cast<std::size_t>(p.width) * 4; }
  const std::uint8_t* row_bytes(int y) const {
    return reinterpret_cast<const std::uint8_t*>(src_.row(std::clamp(y, 0, src_.height - 1)).data());
  }
  void add(int y, std::uint32_t times) {
    const std::uint8_t* row = row_bytes(y);
    for (std::size_t i = 0; i < sums_.size(); ++i) sums_[i] += row[i] * times;
  }
  void subtract(int y) {
    const std::uint8_t* row = row_bytes(y);
    for (std::size_t i = 0; i < sums_.size(); ++i) sums_[i] -= row[i];
  }

  ConstPlane<Px32> src_;
  int half_;
  std::vector<std::uint32_t> sums_;
};

// Filters column sums horizontally with a window of 2 * half columns (x - half .. x + half - 1,
// edge columns standing in for those outside) into bytes, normalised by (sum * k) >> 24.
void filter_row(const std::vector<std::uint32_t>& sums, int width, int half, std::uint32_t k,
                std::span<std::uint8_t> out) {
  const auto column = [&](int x, int byte) { return sums[static_cast<std::size_t>(std::clamp(x, 0, width - 1)) * 4 + byte]; };
  for (int byte = 0; byte < 4; ++byte) {
    std::uint64_t sum = static_cast<std::uint64_t>(half) * column(0, byte);
    for (int x = 0; x < half; ++x) sum += column(x, byte);
    for (int x = 0; x < width; ++x) {
      out[static_cast<std::size_t>(x) * 4 + byte] = static_cast<std::uint8_t>((sum * k) >> 24);
      sum += column(x + half, byte);
      sum -= column(x - half, byte);
    }
  }
}

// a becomes the average of a and b: the leading whole groups of 8 bytes (all but the last
// byte's group) drop both low bits as the wide path does; the rest rounds up.
void average_into(std::span<std::uint8_t> a, std::span<const std::uint8_t> b) {
  const std::size_t grouped = a.empty() ? 0 : (a.size() - 1) / 8 * 8;
  for (std::size_t i = 0; i < grouped; ++i) a[i] = static_cast<std::uint8_t>((a[i] >> 1) + (b[i] >> 1));
  for (std::size_t i = grouped; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>((a[i] + b[i] + 1) >> 1);
}

}  // namespace

int box_blur_32(ConstPlane<Px32> src, Plane<Px32> dst, int horizontal, int vertical) {
  if (horizontal == 0) return 1;
  const int p = horizontal / 2, q = vertical, r = horizontal, s = vertical / 2;
  if (p <= 0 || q <= 0 || r <= 0 || s <= 0) return -1;
  if (src.height <= 0 || src.width <= 0) return 0;
  const auto k1 = static_cast<std::uint32_t>((1u << 24) / (static_cast<std::uint64_t>(q) * p * 4));
  const auto k2 = static_cast<std::uint32_t>((1u << 24) / (static_cast<std::uint64_t>(r) * s * 4));
  ColumnSums tall(src, q), wide(src, s);
  std::vector<std::uint8_t> work(static_cast<std::size_t>(src.width) * 4);
  for (int y = 0; y < src.height; ++y) {
    std::span<std::uint8_t> out(reinterpret_cast<std::uint8_t*>(dst.row(y).data()), work.size());
    filter_row(tall.sums(), src.width, p, k1, out);
    filter_row(wide.sums(), src.width, r, k2, work);
    average_into(out, work);
    tall.advance(y);
    wide.advance(y);
  }
  return 0;
}

void adjust_brightness_row_24(std::span<Px24> row, int delta) {
  const auto shift = [delta](std::uint8_t c) { return static_cast<std::uint8_t>(std::clamp(c + delta, 0, 255)); };
  for (Px24& p : row) p = {shift(p.b), shift(p.g), shift(p.r)};
}

void tint_row_32(std::span<Px32> row, std::uint8_t level, Px24 tint) {
  const unsigned keep = 255u - level;
  const auto colour = [keep](std::uint8_t c, std::uint8_t t) {
    return static_cast<std::uint8_t>(std::min(255u, ((c * keep) >> 8) + t));
  };
  for (Px32& p : row) {
    p = {static_cast<std::uint8_t>(255 - (((255u - p.a) * keep) >> 8)), colour(p.b, tint.b), colour(p.g, tint.g),
         colour(p.r, tint.r)};
  }
}

void cross_fade_row_24(std::span<const Px24> src, std::span<Px24> dst, std::uint8_t level) {
  const unsigned other = 255u - level;
  const auto mix = [&](std::uint8_t d, std::uint8_t s) {
    return static_cast<std::uint8_t>(std::min(65535u, d * level + s * other) >> 8);
  };
  for (std::size_t i = 0; i < dst.size(); ++i) {
    dst[i] = {mix(dst[i].b, src[i].b), mix(dst[i].g, src[i].g), mix(dst[i].r, src[i].r)};
  }
}

}  // namespace zxr
