// Helpers shared by the Dib's source files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/dib.h"

namespace norv::foundation::dib {

// The header keeps the image size in a DWORD and the stride in a LONG; pictures stay below
// 2 GiB so that both are exact.
inline constexpr std::int64_t kMaxImageBytes = 0x7FFFFFFF;

bool supported_depth(int bit_count);
// Bytes of a bottom-up image of that size and depth, or nullopt when it cannot be held.
std::optional<std::size_t> image_bytes(std::int64_t width, std::int64_t height, int bit_count);
std::size_t header_block_bytes(int bit_count);
RGBQUAD* colour_table(BITMAPINFO* info);
std::unique_ptr<std::uint8_t[]> allocate(std::size_t bytes);

// Bytes per pixel for the byte-addressed operations: bits / 8, at least 1.
inline int bytes_per_pixel(int bit_count) { return bit_count > 8 ? bit_count / 8 : 1; }

// Copies `count` pixels of any depth between two rows (sub-byte depths bit by bit).
void copy_pixels(std::uint8_t* dst_row, int dst_x, const std::uint8_t* src_row, int src_x, int count, int bits);
// Copies the colour table (same depth) or the BI_BITFIELDS masks of `source` into `target`.
void copy_palette_and_masks(Dib& target, const Dib& source);

// GDI may still be drawing into a DIB section; pixel operations wait for it first.
inline void flush_gdi() { GdiFlush(); }

}  // namespace norv::foundation::dib

namespace norv::foundation::dib {

// How a COLORREF (top byte a transparency) is written to one pixel of a given depth: opaque
// values are stored (8 bits: the low byte as index; 24: blue, green, red; 32: the value
// itself), translucent ones move each colour byte d towards c as d - ((d - c) * w >> 8).
class ColourWriter {
 public:
  ColourWriter(COLORREF colour, int bit_count)
      : colour_(colour), bits_(bit_count), opacity_(255 - static_cast<int>(colour >> 24)) {}

  bool drawable() const { return (bits_ == 8 || bits_ == 24 || bits_ == 32) && opacity_ > 0; }
  int bytes_per_pixel() const { return bits_ / 8; }

  void apply(std::uint8_t* p) const {
    const std::uint8_t red = colour_ & 0xFF, green = (colour_ >> 8) & 0xFF, blue = (colour_ >> 16) & 0xFF;
    if (opacity_ == 255) {
      if (bits_ == 8) {
        p[0] = red;
      } else if (bits_ == 24) {
        p[0] = blue, p[1] = green, p[2] = red;
      } else {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(colour_ >> (8 * i));
      }
      return;
    }
    if (bits_ == 8) {
      p[0] = toward(p[0], red, opacity_);
    } else {
      p[0] = toward(p[0], blue, opacity_);
      p[1] = toward(p[1], green, opacity_);
      p[2] = toward(p[2], red, opacity_);
    }
  }

  // d - ((d - c) * w) >> 8, the shift arithmetic on the signed product.
  static std::uint8_t toward(int d, int c, int weight) { return static_cast<std::uint8_t>(d - (((d - c) * weight) >> 8)); }

 private:
  COLORREF colour_;
  int bits_;
  int opacity_;
};

// Clipping of a w x h area placed at (x, y) on a picture of `width` x `height`: a negative
// start cuts the area's left or top part off and moves the area's own origin (ox, oy).
struct ClippedArea {
  int x, y, ox, oy, width, height;
  bool empty() const { return width <= 0 || height <= 0; }
};
ClippedArea clip_area(int x, int y, int width, int height, int target_width, int target_height);

// The exclamation beep that refusing operations give.
void beep_refusal();

}  // namespace norv::foundation::dib
