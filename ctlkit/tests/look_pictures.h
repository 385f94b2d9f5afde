// Pictures for the look tests: a 24-bit canvas in either storage order, and the comparison of
// a canvas with its golden PNG under ctlkit/tests/data/ (NORV_UPDATE_GOLDEN=1 writes it anew).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "win/bitmap.h"
#include "win/types.h"

namespace look_test {

class Canvas24 {
 public:
  Canvas24(int width, int height, COLORREF background = RGB(128, 128, 128), bool top_down = false,
           int bit_count = 24);
  BITMAPINFOHEADER* header() { return &header_; }
  BYTE* bits() { return bits_.data(); }
  const std::vector<BYTE>& bytes() const { return bits_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The pixel at (x, y) from the top, as 0x00RRGGBB.
  std::uint32_t at(int x, int y) const;
  std::vector<std::uint32_t> pixels() const;

 private:
  BITMAPINFOHEADER header_{};
  std::vector<BYTE> bits_;
  int width_, height_;
  int stride_;
  bool top_down_;
};

::testing::AssertionResult MatchesGolden(const Canvas24& canvas, const std::string& name);

}  // namespace look_test
