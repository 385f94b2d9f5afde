// Painting a fractal field: a plain colour ramp over the rescaled heights, or a shading of the
// field's slopes under a fixed light from the top left.
#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <utility>

#include "ctlkit/fractal_field.h"

namespace ctlkit {
namespace {

using Ramp = std::array<std::array<BYTE, 3>, 512>;  // blue, green, red

int Channel(COLORREF colour, int index) {
  return index == 0 ? GetBValue(colour) : index == 1 ? GetGValue(colour) : GetRValue(colour);
}

std::unique_ptr<Dib> NewPicture(int width, int height) {
  auto dib = std::unique_ptr<Dib>(new (std::nothrow) Dib());
  if (dib == nullptr || !dib->Create(width, height, 24)) return nullptr;
  return dib;
}

// Pixel (x, y) of a bottom-up picture, y counted from the top.
BYTE* PixelAt(const Dib& dib, int x, int y) {
  return dib.GetBits() + std::ptrdiff_t(dib.GetHeight() - 1 - y) * dib.GetStride() + std::ptrdiff_t{x} * 3;
}

template <class Entry>
std::unique_ptr<Dib> Paint(int width, int height, const Ramp& ramp, Entry&& entry) {
  auto dib = NewPicture(width, height);
  if (dib == nullptr) return nullptr;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto& colour = ramp[static_cast<std::size_t>(std::clamp(entry(x, y), 0, 511))];
      std::copy(colour.begin(), colour.end(), PixelAt(*dib, x, y));
    }
  }
  return dib;
}

// The lowest height and the distance to the highest.
std::pair<int, int> SpanOf(const std::vector<std::int16_t>& heights) {
  const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
  return {*low, *high - *low};
}

}  // namespace

std::unique_ptr<Dib> FractalField::MakeFlat(COLORREF top, COLORREF middle, COLORREF bottom) {
  Ramp ramp{};
  for (int c = 0; c < 3; ++c) {
    ramp[0][c] = static_cast<BYTE>((Channel(top, c) + Channel(middle, c) + Channel(bottom, c)) / 3);
  }
  painter_ = Painter::Flat;
  return Paint(width_, height_, ramp, [](int, int) { return 0; });
}

std::unique_ptr<Dib> FractalField::MakeTexture(COLORREF top, COLORREF middle, COLORREF bottom) {
  if (heights_.empty()) return nullptr;
  if (LowColourDesktop() || (top == middle && middle == bottom)) return MakeFlat(top, middle, bottom);
  const auto [min, range] = SpanOf(heights_);
  Ramp ramp{};
  for (int k = 0; k < 256; ++k) {
    for (int c = 0; c < 3; ++c) {
      const int t = Channel(top, c), m = Channel(middle, c), b = Channel(bottom, c);
      ramp[k][c] = static_cast<BYTE>(t + ((k * (m - t)) >> 8));
      ramp[256 + k][c] = static_cast<BYTE>(m + ((k * (b - m)) >> 8));
    }
  }
  painter_ = Painter::Plain;
  // Structured bindings are captured by copy under their own names: not every compiler lets a
  // lambda refer to them.
  return Paint(width_, height_, ramp, [&, low = min, span = range](int x, int y) {
    const int h = height_at(x, y);
    return span < 1 ? h : (h - low) * 511 / span;
  });
}

std::unique_ptr<Dib> FractalField::MakeLitTexture(COLORREF top, COLORREF middle, COLORREF bottom) {
  if (heights_.empty()) return nullptr;
  if (LowColourDesktop() || (top == middle && middle == bottom)) return MakeFlat(top, middle, bottom);
  const auto [min, range] = SpanOf(heights_);
  const double s = scale_;
  // The heights spread over 0..6S, kept in 32 bits since 6S passes the 16-bit range.
  std::vector<int> spread(heights_.size());
  for (std::size_t i = 0; i < heights_.size(); ++i) {
    spread[i] = range >= 1 ? static_cast<int>((std::int64_t{heights_[i]} - min) * 6 * scale_ / range) : heights_[i];
  }
  const double length = std::sqrt(1000.0 * 1000.0 + 2000.0 * 2000.0 + 2500.0 * 2500.0);
  const double lx = -1000.0 / length, ly = -2000.0 / length, lz = -2500.0 / length;
  std::vector<int> shade(heights_.size());
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const int h = spread[static_cast<std::size_t>(y) * width_ + x];
      const double gx = (spread[static_cast<std::size_t>(y) * width_ + (x + 1) % width_] - h) / s;
      const double gy = (spread[static_cast<std::size_t>((y + 1) % height_) * width_ + x] - h) / s;
      shade[static_cast<std::size_t>(y) * width_ + x] =
          static_cast<int>(std::trunc(16384.0 * (gx * lx + gy * ly - lz) / std::sqrt(gx * gx + gy * gy + 1)));
    }
  }
  // The field now holds shading values on the 14-bit scale.
  scale_ = 16384;
  shift_ = 14;
  sign_bits_ = 0xC000;
  mask_ = 0xBFFF;
  Ramp ramp{};
  for (int k = 0; k < 512; ++k) {
    for (int c = 0; c < 3; ++c) {
      const int t = Channel(top, c), m = Channel(middle, c);
      ramp[k][c] = static_cast<BYTE>(t + ((k * (m - t)) >> 9));
    }
  }
  painter_ = Painter::Lit;
  return Paint(width_, height_, ramp, [&](int x, int y) {
    const double value = std::max(shade[static_cast<std::size_t>(y) * width_ + x] / 16384.0, 0.0);
    return static_cast<int>(std::trunc(511.0 * std::pow(value, 16))) & 511;
  });
}

}  // namespace ctlkit
