// A 24-bit bitmap seen as rows counted from the top: what every look renderer paints through.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "win/bitmap.h"
#include "win/types.h"

namespace ctlkit::look {

// Bytes from one row to the next of a 24-bit bitmap `width` pixels wide.
constexpr std::ptrdiff_t Stride24(std::int64_t width) { return static_cast<std::ptrdiff_t>(((width + 1) * 3) & ~std::int64_t{3}); }

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool empty() const { return left >= right || top >= bottom; }
  Rect intersect(const Rect& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
};

// The rectangle (x, y, width, height) as half-open bounds, in 64-bit so that no sum wraps.
inline Rect MakeRect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
  auto clamp = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
  return {clamp(x), clamp(y), clamp(x + std::max<std::int64_t>(width, 0)), clamp(y + std::max<std::int64_t>(height, 0))};
}

class Surface24 {
 public:
  // An unusable surface (ok() false) for a missing header or bits or another depth.
  Surface24(const BITMAPINFOHEADER* header, BYTE* bits) {
    if (header == nullptr || bits == nullptr || header->biBitCount != 24 || header->biWidth <= 0 ||
        header->biHeight == 0) {
      return;
    }
    bits_ = bits;
    width_ = header->biWidth;
    height_ = header->biHeight > 0 ? header->biHeight : -static_cast<std::int64_t>(header->biHeight);
    bottom_up_ = header->biHeight > 0;
    stride_ = Stride24(width_);
  }
  bool ok() const { return bits_ != nullptr; }
  int width() const { return static_cast<int>(width_); }
  int height() const { return static_cast<int>(height_); }
  std::ptrdiff_t stride() const { return stride_; }
  Rect bounds() const { return {0, 0, width(), height()}; }
  BYTE* row(int y) const { return bits_ + (bottom_up_ ? (height_ - 1 - y) : y) * stride_; }
  BYTE* pixel(int x, int y) const { return row(y) + std::ptrdiff_t{x} * 3; }

 private:
  BYTE* bits_ = nullptr;
  std::int64_t width_ = 0;
  std::int64_t height_ = 0;
  bool bottom_up_ = true;
  std::ptrdiff_t stride_ = 0;
};

// Moves a byte towards c by a (0..255): a = 255 comes within one step of c, a = 0 leaves it.
inline BYTE Tint(BYTE p, int c, int a) { return static_cast<BYTE>(p + (((c - p) * a) >> 8)); }

// Tints one pixel (blue, green, red) towards a COLORREF.
inline void TintPixel(BYTE* p, COLORREF colour, int a) {
  p[0] = Tint(p[0], GetBValue(colour), a);
  p[1] = Tint(p[1], GetGValue(colour), a);
  p[2] = Tint(p[2], GetRValue(colour), a);
}

}  // namespace ctlkit::look
