// The horizontal plan's dense form: each pixel one run of 16-bit multiply-adds (pmaddwd, eight
// taps at a time) over its window, four pixels at once with SSE2 or eight with AVX2. The sums are
// exact integers, so their order changes nothing and the pixels equal the tap lists' own.
#include <cstdint>

#include "process/horizontal_plan.h"
#include "process/process_simd.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(FOTRIXP_AVX2)
#include <immintrin.h>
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

#if defined(FOTRIXP_AVX2)
// Eight 16-bit values from a in the low half, eight from b in the high one.
FOTRIXP_AVX2 __m256i Pair(const std::int16_t* a, const std::int16_t* b) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}
#endif

}  // namespace

#if defined(FOTRIXP_AVX2)
FOTRIXP_AVX2 int HorizontalPlan::ApplyLineAvx2(const std::int16_t* samples, int* out) const {
  if (kind_ == Kind::kArea && reciprocal_ > 0xFFFFFFFFu) return 0;
  const int stride = stride_;
  const int* first = first_.data();
  const __m256i reciprocal = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(reciprocal_)));
  const __m256i half = _mm256_set1_epi32(kOne / 2), zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
  // Pixels x + i and x + 4 + i share a register, so that three rounds of pairwise sums leave
  // the eight totals in order.
  int x = 0;
  for (; x + 8 <= width_; x += 8) {
    const std::int16_t* weights = dense_.data() + std::size_t(x) * std::size_t(stride);
    __m256i sums[4];
    for (int i = 0; i < 4; ++i) {
      const std::int16_t* w0 = weights + i * stride;
      const std::int16_t* w1 = weights + (i + 4) * stride;
      const std::int16_t* s0 = samples + first[x + i];
      const std::int16_t* s1 = samples + first[x + 4 + i];
      sums[i] = _mm256_madd_epi16(Pair(w0, w1), Pair(s0, s1));
      for (int k = 8; k < stride; k += 8)
        sums[i] = _mm256_add_epi32(sums[i], _mm256_madd_epi16(Pair(w0 + k, w1 + k), Pair(s0 + k, s1 + k)));
    }
    const __m256i totals = _mm256_hadd_epi32(_mm256_hadd_epi32(sums[0], sums[1]), _mm256_hadd_epi32(sums[2], sums[3]));
    __m256i value;
    if (kind_ == Kind::kArea) {
      const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(totals, reciprocal), kReciprocalShift);
      const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(totals, 32), reciprocal), kReciprocalShift);
      value = _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
    } else {
      value = _mm256_srai_epi32(_mm256_add_epi32(totals, half), kShift);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_min_epi32(_mm256_max_epi32(value, zero), top));
  }
  return x;
}

namespace {

// Sixteen samples from a in the low half, sixteen from b in the high one.
FOTRIXP_AVX2 __m256i Halves(const std::uint8_t* a, const std::uint8_t* b) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

// Eight pixels' sums: each half's samples spread into four pixels' taps by two shuffles, so
// that the pairwise sums of both products leave the pixels in order.
FOTRIXP_AVX2 __m256i ByteSums(__m256i samples, const __m256i* shuffles, const __m256i* weights) {
  const __m256i low = _mm256_madd_epi16(_mm256_shuffle_epi8(samples, _mm256_loadu_si256(shuffles)),
                                        _mm256_loadu_si256(weights));
  const __m256i high = _mm256_madd_epi16(_mm256_shuffle_epi8(samples, _mm256_loadu_si256(shuffles + 1)),
                                         _mm256_loadu_si256(weights + 1));
  return _mm256_hadd_epi32(low, high);
}

// Area sums divided through the 32-bit reciprocal, the others rounded and shifted; then held to
// 0..255 as Finish does.
template <int kReciprocalShift, int kShift>
FOTRIXP_AVX2 __m256i FinishEight(__m256i totals, bool area, __m256i reciprocal) {
  __m256i value;
  if (area) {
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(totals, reciprocal), kReciprocalShift);
    const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(totals, 32), reciprocal), kReciprocalShift);
    value = _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
  } else {
    value = _mm256_srai_epi32(_mm256_add_epi32(totals, _mm256_set1_epi32(1 << (kShift - 1))), kShift);
  }
  return _mm256_min_epi32(_mm256_max_epi32(value, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// Eight values of 0..255 stored as bytes.
FOTRIXP_AVX2 void StoreEight(std::uint8_t* to, __m256i values) {
  const __m256i words = _mm256_packs_epi32(values, values);
  const __m256i bytes = _mm256_packus_epi16(words, words);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to),
                   _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1)));
}

}  // namespace

FOTRIXP_AVX2 void HorizontalPlan::ApplyBytesAvx2(const std::uint8_t* first, std::uint8_t* out_first,
                                                 const std::uint8_t* second, std::uint8_t* out_second) const {
  const bool area = kind_ == Kind::kArea;
  const __m256i reciprocal = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(reciprocal_)));
  const std::size_t groups = bases_.size() / 2;
  const __m256i* shuffles = reinterpret_cast<const __m256i*>(shuffles_.data());
  const __m256i* weights = reinterpret_cast<const __m256i*>(byte_weights_.data());
  for (std::size_t g = 0; g < groups; ++g, shuffles += 2, weights += 2) {
    const int low = bases_[2 * g], high = bases_[2 * g + 1];
    const __m256i a = ByteSums(Halves(first + low, first + high), shuffles, weights);
    StoreEight(out_first + 8 * g, FinishEight<kReciprocalShift, kShift>(a, area, reciprocal));
    if (second == nullptr) continue;
    const __m256i b = ByteSums(Halves(second + low, second + high), shuffles, weights);
    StoreEight(out_second + 8 * g, FinishEight<kReciprocalShift, kShift>(b, area, reciprocal));
  }
}
#else
int HorizontalPlan::ApplyLineAvx2(const std::int16_t*, int*) const { return 0; }
void HorizontalPlan::ApplyBytesAvx2(const std::uint8_t*, std::uint8_t*, const std::uint8_t*, std::uint8_t*) const {}
#endif

void HorizontalPlan::ApplyLine(std::span<const std::int16_t> values, std::span<int> out, bool avx2) const {
  const std::int16_t* samples = values.data();
  const int stride = stride_;
  const int* first = first_.data();
  int x = avx2 ? ApplyLineAvx2(samples, out.data()) : 0;
  const std::int16_t* weights = dense_.data() + std::size_t(x) * std::size_t(stride);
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
