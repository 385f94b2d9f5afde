/*
 * Turns a pixel format code and a width into the sizes of a picture's rows, both exact and padded
 * to four bytes.
 */
#include "pixvert/core/engine/video_format.h"

#include "pixvert/pixel_format.h"

namespace pixvert {

std::uint32_t row_bytes_for(float bytesPerPixel, std::int32_t width) {
  if (width <= 0) return 0;
  // Adding 0.99999 before truncating rounds a partial byte up: 5 pixels at 0.5 bytes give 3.49999,
  // so 3, while 4 pixels give 2.99999, so 2.
  return static_cast<std::uint32_t>(static_cast<double>(width) * bytesPerPixel + 0.99999);
}

std::uint32_t padded_row_bytes(std::uint32_t rowBytes, bool dib) {
  return dib ? (rowBytes + 3u) & ~3u : rowBytes;
}

void VideoFormatInfo::compute_rows() {
  rowBytes = row_bytes_for(bytesPerPixel, width);
  paddedRowBytes = padded_row_bytes(rowBytes, kind == 1);
}

void VideoFormatInfo::Set(std::uint32_t code) {
  if (const PixelFormatTraits* t = pixel_format_traits(code)) {
    bytesPerPixel = t->bytesPerPixel;
    kind = t->dibRows ? 1 : 0;
    modelClass = static_cast<std::int32_t>(t->model);
    colours = t->colours;
    bits = t->significantBits;
    components = t->components;
    grey = code == PF_KEY8 || code == PF_KEY10 ? 1 : 0;
    key = t->hasKey && t->model != ColourModel::Key ? 1 : 0;
  }
  compute_rows();
}

}  // namespace pixvert
