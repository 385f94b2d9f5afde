/*
 * Splits a line into luma and chroma from two readings of it, first replacing clipped samples by
 * an estimate that may exceed 255.
 */
#include "acquire/frame_difference.h"

#include <algorithm>

namespace fotrixp {

int UnclippedSample(const BYTE* s) {
  if (s[0] != 255) return s[0];
  // Outer samples of 200 and inner ones of 250 predict (1000 - 400) / 2 = 300.
  return std::max(255, (2 * (s[-1] + s[1]) - s[-2] - s[2]) / 2);
}

int FrameDifferenceLine(std::span<const BYTE> earlier, std::span<const BYTE> current, ChromaDemodulator* demodulator,
                        std::span<BYTE> luma, std::span<BYTE> chroma) {
  const BYTE* q = earlier.data() + kRawPictureStart;
  const BYTE* p = current.data() + kRawPictureStart;
  const int count = int(std::min(luma.size(), chroma.size()));
  long total = 0;
  for (int j = 0; j < count; ++j) {
    const int a = UnclippedSample(p + j);
    const int b = UnclippedSample(q + j);
    const int y = std::min(255, (a + b) / 2);
    luma[std::size_t(j)] = BYTE(y);
    total += y;
    // Current 140 and earlier 100 give luma 120 and chroma 20.
    chroma[std::size_t(j)] = demodulator ? BYTE(demodulator->next((a - b) / 2, j)) : 0;
  }
  return count > 0 ? int(total / count) : 0;
}

}  // namespace fotrixp
