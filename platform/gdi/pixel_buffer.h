// Pixels of one surface in its own layout: 1, 4, 8 (indexed), 16, 24 or 32 bits per pixel,
// rows top-down or bottom-up. Everything the rasteriser draws goes through a PixelBuffer as
// device pixel values, so raster operations work on palette indices and packed words exactly
// as a device of that format would.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "win/gdi.h"

namespace norv::gdi {

// A colour table shared by the surfaces that use it (the 8-bit screen's system palette is
// shared by every bitmap compatible with that screen).
struct ColourTable {
  std::vector<RGBQUAD> entries;
};

struct PixelFormat {
  int bits_per_pixel = 32;
  // Channel masks of 16- and 32-bit pixels.
  DWORD red_mask = 0x00FF0000;
  DWORD green_mask = 0x0000FF00;
  DWORD blue_mask = 0x000000FF;
  // Colours of indexed pixels (1, 4 and 8 bits).
  std::shared_ptr<ColourTable> colours;
  // A 32-bit surface standing in for a screen of this format: colours are first reduced to
  // what that screen can show.
  const PixelFormat* simulated = nullptr;

  bool indexed() const { return bits_per_pixel <= 8; }
  static PixelFormat rgb(int bits_per_pixel);  // 16 is 5-5-5, 24 and 32 are 8-8-8
  static PixelFormat rgb565();
  static PixelFormat monochrome();  // black and white
};

// DWORD-aligned row length of a DIB and WORD-aligned row length of a device bitmap.
inline int dib_stride(int width, int bits_per_pixel) {
  return static_cast<int>(((static_cast<std::int64_t>(width) * bits_per_pixel + 31) / 32) * 4);
}
inline int ddb_stride(int width, int bits_per_pixel) {
  return static_cast<int>(((static_cast<std::int64_t>(width) * bits_per_pixel + 15) / 16) * 2);
}

// Device pixel value <-> colour for one format.
COLORREF pixel_to_rgb(const PixelFormat& format, std::uint32_t pixel);
std::uint32_t rgb_to_pixel(const PixelFormat& format, COLORREF colour);
// Index of the nearest entry (squared RGB distance; the lowest index wins a tie).
std::uint32_t nearest_index(const std::vector<RGBQUAD>& table, COLORREF colour);

// Converts many colours to one format, remembering indexed matches.
class ColourMatcher {
 public:
  explicit ColourMatcher(const PixelFormat& format) : format_(format) {}
  std::uint32_t operator()(COLORREF colour);

 private:
  const PixelFormat& format_;
  std::unordered_map<COLORREF, std::uint32_t> cache_;
};

class PixelBuffer {
 public:
  BYTE* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  bool bottom_up = false;
  const PixelFormat* format = nullptr;

  bool valid() const { return bits != nullptr && format != nullptr; }
  BYTE* row(int y) const {
    int stored = bottom_up ? height - 1 - y : y;
    return bits + static_cast<std::ptrdiff_t>(stored) * stride;
  }
  std::uint32_t get(int x, int y) const { return get_in_row(row(y), x); }
  void put(int x, int y, std::uint32_t value) const { put_in_row(row(y), x, value); }
  std::uint32_t get_in_row(const BYTE* row_bits, int x) const;
  void put_in_row(BYTE* row_bits, int x, std::uint32_t value) const;
  // Sets pixels [x0, x1) of row y to one value.
  void fill_span(int y, int x0, int x1, std::uint32_t value) const;
  // Replaces each pixel value d of [x0, x1) in row y by f(x, d).
  template <class F>
  void transform_span(int y, int x0, int x1, F&& f) const;
};

// Pixel access sits in every drawing loop, so it is inlined there.
inline std::uint32_t PixelBuffer::get_in_row(const BYTE* r, int x) const {
  switch (format->bits_per_pixel) {
    case 1:
      return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? (r[x >> 1] & 0x0F) : (r[x >> 1] >> 4);
    case 8:
      return r[x];
    case 16: {
      const BYTE* p = r + 2 * x;
      return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8);
    }
    case 24: {
      const BYTE* p = r + 3 * x;
      return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
    }
    default: {
      std::uint32_t v;
      std::memcpy(&v, r + 4 * x, 4);
      return v;
    }
  }
}

inline void PixelBuffer::put_in_row(BYTE* r, int x, std::uint32_t value) const {
  switch (format->bits_per_pixel) {
    case 1: {
      BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
      if (value & 1) r[x >> 3] |= bit; else r[x >> 3] &= static_cast<BYTE>(~bit);
      break;
    }
    case 4: {
      BYTE& b = r[x >> 1];
      b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | (value & 0x0F))
                  : static_cast<BYTE>((b & 0x0F) | ((value & 0x0F) << 4));
      break;
    }
    case 8:
      r[x] = static_cast<BYTE>(value);
      break;
    case 16:
      r[2 * x] = static_cast<BYTE>(value);
      r[2 * x + 1] = static_cast<BYTE>(value >> 8);
      break;
    case 24:
      r[3 * x] = static_cast<BYTE>(value);
      r[3 * x + 1] = static_cast<BYTE>(value >> 8);
      r[3 * x + 2] = static_cast<BYTE>(value >> 16);
      break;
    default:
      std::memcpy(r + 4 * x, &value, 4);
      break;
  }
}


// The pixel loops of the formats drawn most (the 24-bit pictures metafiles are drawn into, the
// 32-bit surfaces of the screen) take no decision per pixel.
template <class F>
void PixelBuffer::transform_span(int y, int x0, int x1, F&& f) const {
  if (x0 >= x1) return;
  BYTE* r = row(y);
  switch (format->bits_per_pixel) {
    case 24: {
      BYTE* p = r + static_cast<std::ptrdiff_t>(x0) * 3;
      for (int x = x0; x < x1; ++x, p += 3) {
        const std::uint32_t v = f(x, std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16));
        p[0] = static_cast<BYTE>(v);
        p[1] = static_cast<BYTE>(v >> 8);
        p[2] = static_cast<BYTE>(v >> 16);
      }
      return;
    }
    case 32: {
      BYTE* p = r + static_cast<std::ptrdiff_t>(x0) * 4;
      for (int x = x0; x < x1; ++x, p += 4) {
        std::uint32_t d;
        std::memcpy(&d, p, 4);
        const std::uint32_t v = f(x, d);
        std::memcpy(p, &v, 4);
      }
      return;
    }
    default:
      for (int x = x0; x < x1; ++x) put_in_row(r, x, f(x, get_in_row(r, x)));
  }
}

}  // namespace norv::gdi
