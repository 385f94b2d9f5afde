// Rows and pixels of a picture object's 24- or 32-bit bitmap record, counted from the top
// whichever way the rows are stored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixvert/image.h"

namespace ctlkit {

// Wraps a bitmap record so that callers address pixels by x and by y from the top. The constructor
// accepts or refuses the record as a whole, so `ok` must be checked before `row` or `pixel` is
// used. The view owns nothing: pointers lead into the record's own bits, which must outlive it,
// and writing through them changes the picture. Coordinates are not checked against width and
// height.
class PictureView {
 public:
  explicit PictureView(const SNorvBitMap& picture) {
    const BITMAPINFOHEADER* header = picture.header;
    if (header == nullptr || picture.bits == nullptr || header->biWidth <= 0 || header->biHeight == 0) return;
    if (header->biBitCount != 24 && header->biBitCount != 32) return;
    width_ = header->biWidth;
    height_ = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    bottom_up_ = header->biHeight > 0;
    pixel_bytes_ = header->biBitCount / 8;
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which round up to 4
    // words or 16 bytes.
    stride_ = ((std::size_t(width_) * std::size_t(header->biBitCount) + 31) / 32) * 4;
    bits_ = static_cast<std::uint8_t*>(picture.bits);
  }

  bool ok() const { return bits_ != nullptr; }
  LONG width() const { return width_; }
  LONG height() const { return height_; }
  int pixel_bytes() const { return pixel_bytes_; }
  std::uint8_t* row(LONG y) const {
    // In a bottom-up picture of height 10, row 0 is the tenth stored row, index 9.
    const std::size_t stored = bottom_up_ ? std::size_t(height_ - 1 - y) : std::size_t(y);
    return bits_ + stored * stride_;
  }
  std::uint8_t* pixel(LONG x, LONG y) const { return row(y) + std::size_t(x) * std::size_t(pixel_bytes_); }

 private:
  std::uint8_t* bits_ = nullptr;
  LONG width_ = 0;
  LONG height_ = 0;
  bool bottom_up_ = true;
  int pixel_bytes_ = 0;
  std::size_t stride_ = 0;
};

}  // namespace ctlkit
