/*
 * Keeps a bitmap in memory as a header with a pixel buffer, and turns it into a plain list of
 * colours for comparison with a stored picture. The constructor fixes size, row length and row
 * order; drawing code then writes through the header and the raw bits. Reading back goes through
 * at(), which hides the row order, so pixels() lists both storage orders from the top row down.
 */
#include "look_pictures.h"

#include "norv/test_support.h"

namespace look_test {

Canvas24::Canvas24(int width, int height, COLORREF background, bool top_down, int bit_count)
    : width_(width), height_(height), stride_(((width * bit_count / 8) + 3) & ~3), top_down_(top_down) {
  header_.biSize = sizeof(BITMAPINFOHEADER);
  header_.biWidth = width;
  header_.biHeight = top_down ? -height : height;
  header_.biPlanes = 1;
  header_.biBitCount = static_cast<WORD>(bit_count);
  bits_.assign(static_cast<std::size_t>(stride_) * height, 0);
  const int bytes_per_pixel = bit_count / 8;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      BYTE* p = bits_.data() + std::size_t(y) * stride_ + std::size_t(x) * bytes_per_pixel;
      p[0] = GetBValue(background);
      if (bytes_per_pixel > 1) p[1] = GetGValue(background);
      if (bytes_per_pixel > 2) p[2] = GetRValue(background);
    }
  }
}

std::uint32_t Canvas24::at(int x, int y) const {
  const int row = top_down_ ? y : height_ - 1 - y;
  // Three bytes per pixel are assumed here, so at() and pixels() suit a canvas of 24 bits only.
  const BYTE* p = bits_.data() + std::size_t(row) * stride_ + std::size_t(x) * 3;
  return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

std::vector<std::uint32_t> Canvas24::pixels() const {
  std::vector<std::uint32_t> out;
  out.reserve(std::size_t(width_) * height_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) out.push_back(at(x, y));
  }
  return out;
}

::testing::AssertionResult MatchesGolden(const Canvas24& canvas, const std::string& name) {
  return norv::test::matches_golden(canvas.pixels(), canvas.width(), canvas.height(),
                                    "ctlkit/tests/data/" + name + ".png");
}

}  // namespace look_test
