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

void HorizontalPlan::ApplyLine(std::span<const std::int16_t> values, std::span<int> out) const {
  const std::int16_t* weights = dense_.data();
  const int* first = first_.data();
  const std::int16_t* samples = values.data();
  const int stride = stride_;
  int x = 0;
#if defined(__SSE2__)
  // Area sums divided through a reciprocal of 32 bits (the source at least 256 samples), the
  // others rounded and shifted; packing with saturation clamps to 0..255.
  const bool area = kind_ == Kind::kArea;
  const bool narrow = reciprocal_ <= 0xFFFFFFFFu;
  const __m128i reciprocal = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(reciprocal_)));
  const __m128i half = _mm_set1_epi32(kOne / 2), zero = _mm_setzero_si128();
  for (; x + 4 <= width_; x += 4, weights += 4 * stride) {
    const __m128i sums = Totals(Products(weights, samples + first[x], stride),
                                Products(weights + stride, samples + first[x + 1], stride),
                                Products(weights + 2 * stride, samples + first[x + 2], stride),
                                Products(weights + 3 * stride, samples + first[x + 3], stride));
    int* to = out.data() + x;
    if (area && !narrow) {
      alignas(16) std::int32_t lanes[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
      for (int k = 0; k < 4; ++k) to[k] = Finish(lanes[k]);
      continue;
    }
    __m128i value;
    if (area) {
      const __m128i even = _mm_srli_epi64(_mm_mul_epu32(sums, reciprocal), kReciprocalShift);
      const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(sums, 32), reciprocal), kReciprocalShift);
      value = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    } else {
      value = _mm_srai_epi32(_mm_add_epi32(sums, half), kShift);
    }
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(value, value), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
  }
#endif
  for (; x < width_; ++x, weights += stride) out[std::size_t(x)] = Finish(Dot(weights, samples + first[x], stride));
}

}  // namespace fotrixp
