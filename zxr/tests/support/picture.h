// A test picture in a guarded buffer: rows `stride` bytes apart, the last row ending right
// before an inaccessible page, so every kernel run over it doubles as an overrun check.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "guarded_buffer.h"
#include "zxr/kernels/pixel.h"

namespace zxr::test {

template <class Px>
class Picture {
 public:
  Picture(int width, int height, int padding = 0)
      : width_(width),
        height_(height),
        stride_(width * static_cast<int>(sizeof(Px)) + padding),
        buffer_(height > 0 ? static_cast<std::size_t>(stride_) * (height - 1) + width * sizeof(Px) : 0) {}

  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return stride_; }
  std::uint8_t* bits() { return buffer_.data(); }
  Plane<Px> plane() { return zxr::plane<Px>(bits(), stride_, width_, height_); }
  ConstPlane<Px> cplane() { return zxr::cplane<Px>(bits(), stride_, width_, height_); }
  Px& at(int x, int y) { return plane().row(y)[static_cast<std::size_t>(x)]; }

  void randomize(std::mt19937& rng) { fill_random(buffer_.bytes(), rng); }
  // Premultiplied pixels (for 32-bit pictures): every pixel's colours at most its alpha.
  void premultiplied(std::mt19937& rng) {
    randomize(rng);
    std::vector<Px> px = pixels();
    fill_premultiplied({reinterpret_cast<std::uint8_t*>(px.data()), px.size() * sizeof(Px)}, rng);
    assign(px);
  }
  // The pixels only (padding excluded), row by row.
  std::vector<Px> pixels() {
    std::vector<Px> out;
    for (int y = 0; y < height_; ++y) {
      auto row = plane().row(y);
      out.insert(out.end(), row.begin(), row.end());
    }
    return out;
  }
  void assign(const std::vector<Px>& pixels) {
    if (width_ <= 0) return;
    for (int y = 0; y < height_; ++y) {
      std::memcpy(plane().row(y).data(), pixels.data() + static_cast<std::size_t>(y) * width_, width_ * sizeof(Px));
    }
  }

 private:
  int width_, height_, stride_;
  GuardedBuffer buffer_;
};

// Compares two pixel lists of a width; on failure names the first differing pixel and the count.
template <class Px>
::testing::AssertionResult same_pixels(const std::vector<Px>& actual, const std::vector<Px>& expected, int width) {
  if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "sizes differ";
  std::size_t count = 0, first = 0;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (std::memcmp(&actual[i], &expected[i], sizeof(Px)) != 0 && count++ == 0) first = i;
  }
  if (count == 0) return ::testing::AssertionSuccess();
  auto bytes = [](const Px& p) {
    std::ostringstream s;
    const auto* b = reinterpret_cast<const std::uint8_t*>(&p);
    for (std::size_t i = 0; i < sizeof(Px); ++i) s << (i ? "," : "") << int(b[i]);
    return s.str();
  };
  return ::testing::AssertionFailure() << count << " pixels differ; first at (" << first % width << ", "
                                       << first / width << "): got (" << bytes(actual[first]) << ") expected ("
                                       << bytes(expected[first]) << ")";
}

// The widths every kernel is run over, and a few random ones.
inline std::vector<int> test_widths(std::mt19937& rng) {
  std::vector<int> widths{0, 1, 3, 7, 640};
  for (int i = 0; i < 3; ++i) widths.push_back(1 + static_cast<int>(rng() % 97));
  return widths;
}

}  // namespace zxr::test
