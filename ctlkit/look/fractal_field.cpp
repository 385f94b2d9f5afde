// Generating the fractal field: the 16-bit height range is fitted to the roughness first, so
// the displacement sums never overflow, and every coordinate wraps so the tile repeats without
// a seam.
#include "ctlkit/fractal_field.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "win/gdi.h"
#include "win/gdi_window.h"
#include "win/timing.h"

namespace ctlkit {
namespace {

std::atomic<std::uint32_t> g_seed{0};
std::atomic<int> g_low_colour{-1};  // -1 until measured
// Used up by whichever runs first, FractalSeed or SetFractalSeed, so the tick count seeds the
// sequence at most once.
std::once_flag g_seed_once;

// Beyond this no fit is possible in 16 bits anyway; it bounds the fitting walk for a wild value
// from the configuration file.
constexpr double kMaxRoughness = 100.0;

}  // namespace

std::uint32_t FractalSeed() {
  std::call_once(g_seed_once, [] { g_seed.store(GetTickCount()); });
  return g_seed.load();
}

void SetFractalSeed(std::uint32_t seed) {
  // The empty call spends the flag, so a later FractalSeed cannot replace the seed given here with
  // the tick count.
  std::call_once(g_seed_once, [] {});
  g_seed.store(seed);
}

bool LowColourDesktop() {
  int low = g_low_colour.load();
  if (low < 0) {
    HDC dc = GetDC(nullptr);
    low = dc != nullptr && GetDeviceCaps(dc, BITSPIXEL) < 8 ? 1 : 0;
    if (dc != nullptr) ReleaseDC(nullptr, dc);
    // Stores the measurement only while the value is still -1; a SetLowColourDesktop that came in
    // meanwhile wins, and the reload returns its choice.
    int expected = -1;
    g_low_colour.compare_exchange_strong(expected, low);
    low = g_low_colour.load();
  }
  return low == 1;
}

void SetLowColourDesktop(bool low) { g_low_colour.store(low ? 1 : 0); }

// Steps the shared seed modulo 2^32 and takes bits from its upper half. The mask keeps the sign
// bit and the bits below shift_; a negative value gets the gap between them filled with ones, so
// results run from -scale_ to scale_ - 1. With shift_ 12 the mask is 0x8FFF and the range
// -4096..4095.
std::int16_t FractalField::NextRandom() {
  std::uint32_t seed = FractalSeed() * 214013u + 2531011u;
  SetFractalSeed(seed);
  std::uint16_t r = static_cast<std::uint16_t>((seed >> 16) & mask_);
  if (r & 0x8000) r |= sign_bits_;
  return static_cast<std::int16_t>(r);
}

// x and y must not be negative, as % keeps the sign; x equal to width_ lands on column 0.
std::int16_t& FractalField::At(int x, int y) {
  x %= width_;
  y %= height_;
  return heights_[static_cast<std::size_t>(y) * width_ + x];
}

// Sets a point that is not set yet; false when it already was.
bool FractalField::SetOnce(int x, int y, int value) {
  x %= width_;
  y %= height_;
  std::uint16_t& flag = set_[static_cast<std::size_t>(y) * width_ + x];
  if (flag != 0) return false;
  flag = 1;
  heights_[static_cast<std::size_t>(y) * width_ + x] = static_cast<std::int16_t>(value);
  return true;
}

FractalField::FractalField(long width, long height, double roughness) {
  if (width < 1 || height < 1 || width > 16384 || height > 16384) return;
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  heights_.assign(static_cast<std::size_t>(width_) * height_, 0);
  set_.assign(heights_.size(), 0);

  const int m = std::min(width_, height_);
  levels_ = 1;
  while ((1 << levels_) < m) ++levels_;

  double r = std::isfinite(roughness) ? std::min(roughness, kMaxRoughness) : 0.0;
  int bits = 1;
  int shift = 14;
  for (;;) {
    double sum = 0;
    // Adds up the largest centre displacement of each level, in units of scale_, matching the
    // spread that Subdivide uses.
    for (int i = 0; i <= levels_; ++i) sum += 2.0 * m * 0.2 * std::pow(r, i + 1) / std::pow(2.0, i);
    bits = 1;
    shift = 14;
    // Trades fraction bits for headroom until bits exceeds the sum. A sum of 5 takes bits through
    // 1, 3, 7 and ends with shift 12: 5 * 4096 = 20480 fits in 16 bits. If shift falls below 4,
    // the roughness drops by 0.1 and the fit starts again.
    while (bits <= sum && shift >= 4) {
      --shift;
      bits = 2 * bits + 1;
    }
    if (shift >= 4) break;
    r -= 0.1;
  }
  roughness_ = r;
  shift_ = shift;
  sign_bits_ = static_cast<std::uint16_t>((bits << shift) | 0x8000);
  scale_ = static_cast<std::int16_t>(1 << shift);
  mask_ = static_cast<std::uint16_t>(sign_bits_ ^ 0x7FFF);
  set_[0] = 1;
  start_amplitude_ = static_cast<std::int16_t>(std::trunc(r * scale_));
  const auto d0 = static_cast<std::int16_t>(std::trunc(scale_ * 0.2));

  if (width_ == height_) {
    Subdivide(0, 0, width_, d0);
  } else {
    // Covers the rectangle with the largest squares that fit: 100 x 60 gives sides 60, 40, 20 and
    // 20. Each later square starts at a corner the one before it has already set.
    int ox = 0, oy = 0, w = width_, h = height_;
    const double ratio = double(start_amplitude_) / scale_;
    while (w > 1 && h > 1) {
      const int s = std::min(w, h);
      // Squares smaller than the longer side start with less amplitude, as if that many levels had
      // already run: 128 x 64 gives one octave.
      const double octaves = std::log2(double(std::max(width_, height_))) - std::log2(double(s));
      Subdivide(ox, oy, s, static_cast<std::int16_t>(std::trunc(d0 * std::pow(ratio, octaves))));
      if (w < h) {
        h -= s;
        oy += s;
      } else {
        w -= s;
        ox += s;
      }
    }
  }
  set_.clear();
  set_.shrink_to_fit();
}

FractalField::~FractalField() = default;

// Midpoint displacement over one square. The far corners copy the near one unless already set, and
// points shared with earlier squares keep their heights.
void FractalField::Subdivide(int x0, int y0, int size, std::int16_t amplitude) {
  const int corner = At(x0, y0);
  SetOnce(x0 + size, y0, corner);
  SetOnce(x0 + size, y0 + size, corner);
  SetOnce(x0, y0 + size, corner);

  int a = amplitude;
  for (int n = 1;; n *= 2) {
    a = static_cast<std::int16_t>(a * start_amplitude_ / scale_);
    const int d = size * a / n;
    const int d16 = static_cast<std::int16_t>(d);
    const int e16 = static_cast<std::int16_t>(2 * d);
    for (int j = 0; j < n; ++j) {
      // Multiplying before dividing lets sizes that are not powers of two work: size 5 with n = 2
      // has lines at 0, 2 and 5 and midpoints at 1 and 3.
      const int ya = y0 + size * j / n;
      const int yb = (y0 + size * (j + 1) / n) % height_;
      const int ym = y0 + size * (2 * j + 1) / (2 * n);
      for (int i = 0; i < n; ++i) {
        const int xa = x0 + size * i / n;
        const int xb = (x0 + size * (i + 1) / n) % width_;
        const int xm = x0 + size * (2 * i + 1) / (2 * n);
        const int A = At(xa, ya), B = At(xb, ya), C = At(xa, yb), D = At(xb, yb);
        // Each point draws its random value only when it is set here.
        auto displace = [&](int px, int py, int base, int spread) {
          if (set_[static_cast<std::size_t>(py % height_) * width_ + px % width_] != 0) return;
          SetOnce(px, py, base + NextRandom() * spread / scale_);
        };
        if (size / n > 1) {
          displace(xm, ya, (A + B) / 2, d16);
          displace(xm, yb, (C + D) / 2, d16);
          displace(xm, ym, (A + B + C + D) / 4, e16);
        }
        displace(xa, ym, (A + C) / 2, d16);
        displace(xb, ym, (B + D) / 2, d16);
      }
    }
    if (2 * n >= size) break;
  }
}

}  // namespace ctlkit
