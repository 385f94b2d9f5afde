// The horizontal plan's dense form: each pixel one run of 16-bit multiply-adds (SSE2 pmaddwd,
// eight taps at a time) over its window, four pixels at once. The sums are exact integers, so
// their order changes nothing and the pixels equal the tap lists' own.
#include <cstdint>

#include "process/horizontal_plan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fotrixp {
namespace {

// Sums of `stride` products of weights and samples for the pixels from `x`, `count` of them
// (four, or fewer at the end of the line).
struct Sums {
  std::int32_t value[4];
};

#if defined(__SSE2__)
__m128i Load(const std::int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

__m128i Products(const std::int16_t* weights, const std::int16_t* samples, int stride) {
  __m128i sums = _mm_madd_epi16(Load(weights), Load(samples));
  for (int k = 8; k < stride; k += 8) sums = _mm_add_epi32(sums, _mm_madd_epi16(Load(weights + k), Load(samples + k)));
  return sums;
}

// The four lanes of a, b, c and d each added up, in that order.
__m128i Totals(__m128i a, __m128i b, __m128i c, __m128i d) {
  const __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
  const __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(c, d), _mm_unpackhi_epi32(c, d));
  return _mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd));
}
#endif

std::int32_t Dot(const std::int16_t* weights, const std::int16_t* samples, int stride) {
  std::int32_t sum = 0;
  for (int k = 0; k < stride; ++k) sum += std::int32_t(weights[k]) * samples[k];
  return sum;
}

}  // namespace

template <class Store>
void HorizontalPlan::ForEachSum(const std::int16_t* values, Store&& store) const {
  const std::int16_t* weights = dense_.data();
  const int* first = first_.data();
  const int stride = stride_;
  int x = 0;
#if defined(__SSE2__)
  for (; x + 4 <= width_; x += 4, weights += 4 * stride) {
    alignas(16) std::int32_t sums[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums),
                    Totals(Products(weights, values + first[x], stride),
                           Products(weights + stride, values + first[x + 1], stride),
                           Products(weights + 2 * stride, values + first[x + 2], stride),
                           Products(weights + 3 * stride, values + first[x + 3], stride)));
    for (int k = 0; k < 4; ++k) store(x + k, sums[k]);
  }
#endif
  for (; x < width_; ++x, weights += stride) store(x, Dot(weights, values + first[x], stride));
}

void HorizontalPlan::ApplyLine(std::span<const std::int16_t> values, std::span<int> out) const {
  ForEachSum(values.data(), [&](int x, std::int32_t sum) { out[std::size_t(x)] = Finish(sum); });
}

}  // namespace fotrixp
