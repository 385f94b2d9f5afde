// Walks an alpha-encoded stream pixel by pixel, so decoding and drawing share one reader of
// the untrusted records.
#pragma once

#include <cstddef>
#include <span>

#include "win/types.h"

namespace ctlkit {

// Calls visit(index, alpha, blue, green, red) for each pixel in stream order (colour 0 for
// transparent pixels) until `limit` pixels were visited, the input ends (a record cut short
// yields the pixels it holds in full) or visit answers false. Answers the pixels visited.
template <typename Visit>
std::size_t ReadAlphaPixels(std::span<const BYTE> in, std::size_t limit, Visit&& visit) {
  std::size_t index = 0;
  std::size_t pos = 0;
  auto colour = [&](BYTE alpha, BYTE* bgr) {
    if (alpha == 0) return true;
    if (in.size() - pos < 3) return false;
    bgr[0] = in[pos];
    bgr[1] = in[pos + 1];
    bgr[2] = in[pos + 2];
    pos += 3;
    return true;
  };
  while (index < limit && pos < in.size()) {
    const BYTE control = in[pos++];
    const bool is_run = control < 128;
    const std::size_t length = is_run ? control + 2u : (control & 127u) + 1u;
    if (in.size() - pos < (is_run ? 1 : length)) return index;
    const std::size_t alphas = pos;
    pos += is_run ? 1 : length;
    for (std::size_t i = 0; i < length && index < limit; ++i) {
      const BYTE alpha = in[is_run ? alphas : alphas + i];
      BYTE bgr[3] = {0, 0, 0};
      if (!colour(alpha, bgr)) return index;
      if (!visit(index, alpha, bgr[0], bgr[1], bgr[2])) return index + 1;
      ++index;
    }
  }
  return index;
}

}  // namespace ctlkit
