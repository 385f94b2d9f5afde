/*
 * Draws textured spans into 24-bit rows between a left and a right edge held in 16.16 and moved by
 * a step per row. One renderer passes the record to the shared span scaler and then advances it
 * past the rows drawn; the other samples the texture itself from local copies of the record's
 * values.
 */
#include "kernels/textured_span.h"

#include <algorithm>
#include <cstdint>

#include "zxr/kernels/span_scale.h"

namespace binsrv {

namespace {

// Gives the same low 32 bits as adding the step once per row with wrapping.
LONG advanced(LONG value, LONG step, LONG rows) {
  return static_cast<LONG>(static_cast<std::uint32_t>(value) +
                           static_cast<std::uint32_t>(step) * static_cast<std::uint32_t>(rows));
}

std::int16_t low_word(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

}  // namespace

void draw_textured_spans_plain(BinSpanRecord& span) {
  if (span.rows <= 0) return;
  zxr::scale_span_bilinear_24(span, {.stepShiftedFirst = true, .onlyPositive = true});
  const LONG rows = span.rows;
  span.leftX = advanced(span.leftX, span.leftXStep, rows);
  span.rightX = advanced(span.rightX, span.rightXStep, rows);
  span.u = advanced(span.u, span.uStepRow, rows);
  span.v = advanced(span.v, span.vStepRow, rows);
  span.destinationRow += static_cast<std::ptrdiff_t>(rows) * span.destinationStride;
  // A repeated call then returns at once.
  span.rows = 0;
}

void draw_textured_spans_mmx(const BinSpanRecord& s) {
  std::int64_t left = s.leftX, right = s.rightX, rowU = s.u, rowV = s.v;
  std::uint8_t* row = s.destinationRow;
  // Texture addresses are formed from 16-bit coordinates and a 16-bit stride.
  const std::int64_t stride = low_word(s.sourceStride);
  for (LONG r = 0; r < s.rows; ++r) {
    const std::int64_t fraction = left & 0xFFFF;
    // Moves the texture position back to the pixel's left side: with left at 10.25 and a u step of
    // 2.0, u goes back by 0.5.
    std::int64_t u = rowU - ((fraction * s.uStepPixel) >> 16), v = rowV - ((fraction * s.vStepPixel) >> 16);
    // The right edge's own pixel is left out, so spans sharing an edge do not draw it twice.
    for (std::int64_t x = left >> 16; x < (right >> 16); ++x) {
      const std::uint8_t* p00 = s.source + 3 * low_word(u >> 16) + stride * low_word(v >> 16);
      const unsigned fu = static_cast<unsigned>(u >> 8) & 0xFF, fv = static_cast<unsigned>(v >> 8) & 0xFF;
      // Each weight is truncated, so even an exact hit has 254, not 256: a byte of 200 comes out
      // as 198.
      const unsigned w00 = ((255 - fu) * (255 - fv)) >> 8, w01 = (fu * (255 - fv)) >> 8;
      const unsigned w10 = ((255 - fu) * fv) >> 8, w11 = (fu * fv) >> 8;
      // A neighbour whose weight is zero is not read.
      const std::uint8_t* p01 = w01 != 0 ? p00 + 3 : p00;
      const std::uint8_t* p10 = w10 != 0 ? p00 + stride : p00;
      const std::uint8_t* p11 = w11 != 0 ? p00 + stride + 3 : p00;
      std::uint8_t* d = row + x * 3;
      for (int c = 0; c < 3; ++c) {
        const unsigned sum = p00[c] * w00 + p01[c] * w01 + p10[c] * w10 + p11[c] * w11;
        d[c] = static_cast<std::uint8_t>(std::min(255u, sum >> 8));
      }
      u += s.uStepPixel;
      v += s.vStepPixel;
    }
    left += s.leftXStep;
    right += s.rightXStep;
    rowU += s.uStepRow;
    rowV += s.vStepRow;
    row += s.destinationStride;
  }
}

}  // namespace binsrv
