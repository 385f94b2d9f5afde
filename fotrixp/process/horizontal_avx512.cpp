// The horizontal plans' byte form sixteen pixels at a time with AVX-512 (where the processor has
// it): one load of 64 samples, two byte permutes laying out every pixel's four taps as 16-bit
// lanes, two multiply-adds summed lane by lane. The sums are the tap lists' exact integers.
//
// GCC 12's AVX-512 headers start some results from a deliberately undefined register, which its
// own checks for uninitialised values then report from inside the headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstdint>

#include "process/horizontal_plan.h"
#include "process/process_simd.h"

#if defined(FOTRIXP_AVX2)
#include <immintrin.h>
#endif

namespace fotrixp {

#if defined(FOTRIXP_AVX2)
namespace {

// Taps land in the even bytes; the odd ones, the taps' high bytes, stay zero.
constexpr __mmask64 kLowBytes = 0x5555555555555555ull;

FOTRIXP_AVX512 __m512i Sums(__m512i samples, const std::uint8_t* permutes, const std::int16_t* weights) {
  const __m512i low = _mm512_madd_epi16(_mm512_maskz_permutexvar_epi8(kLowBytes, _mm512_loadu_si512(permutes), samples),
                                        _mm512_loadu_si512(weights));
  const __m512i high =
      _mm512_madd_epi16(_mm512_maskz_permutexvar_epi8(kLowBytes, _mm512_loadu_si512(permutes + 64), samples),
                        _mm512_loadu_si512(weights + 32));
  return _mm512_add_epi32(low, high);
}

// Area sums divided through the 32-bit reciprocal, the others rounded and shifted; held to
// 0..255 and stored as sixteen bytes.
template <int kReciprocalShift, int kShift>
FOTRIXP_AVX512 void Store(std::uint8_t* to, __m512i totals, bool area, __m512i reciprocal) {
  __m512i value;
  if (area) {
    const __m512i even = _mm512_srli_epi64(_mm512_mul_epu32(totals, reciprocal), kReciprocalShift);
    const __m512i odd = _mm512_srli_epi64(_mm512_mul_epu32(_mm512_srli_epi64(totals, 32), reciprocal), kReciprocalShift);
    value = _mm512_or_si512(even, _mm512_slli_epi64(odd, 32));
  } else {
    value = _mm512_srai_epi32(_mm512_add_epi32(totals, _mm512_set1_epi32(1 << (kShift - 1))), kShift);
  }
  value = _mm512_min_epi32(_mm512_max_epi32(value, _mm512_setzero_si512()), _mm512_set1_epi32(255));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm512_maskz_cvtepi32_epi8(0xFFFF, value));
}

}  // namespace

FOTRIXP_AVX512 void HorizontalPlan::ApplyBytesAvx512(const std::uint8_t* first, std::uint8_t* out_first,
                                                     const std::uint8_t* second, std::uint8_t* out_second) const {
  const bool area = kind_ == Kind::kArea;
  const __m512i reciprocal = _mm512_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(reciprocal_)));
  const std::uint8_t* permutes = permutes_.data();
  const std::int16_t* weights = wide_weights_.data();
  for (std::size_t g = 0; g < wide_bases_.size(); ++g, permutes += 128, weights += 64) {
    const int base = wide_bases_[g];
    Store<kReciprocalShift, kShift>(out_first + 16 * g, Sums(_mm512_loadu_si512(first + base), permutes, weights),
                                    area, reciprocal);
    if (second == nullptr) continue;
    Store<kReciprocalShift, kShift>(out_second + 16 * g, Sums(_mm512_loadu_si512(second + base), permutes, weights),
                                    area, reciprocal);
  }
}
#else
void HorizontalPlan::ApplyBytesAvx512(const std::uint8_t*, std::uint8_t*, const std::uint8_t*, std::uint8_t*) const {}
#endif

}  // namespace fotrixp
