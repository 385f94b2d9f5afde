/*
 * Vector forms of sample interpolation, kernel building, chroma splitting and colour conversion,
 * whose results have to equal the scalar code's exactly. In the line functions full groups go
 * through AVX2 and the samples left over through the scalar formula, so loads and stores stay
 * inside the line. Gathers don't check their indices, so samples have to lie in 0..255.
 * WideColourTables has to be filled from the same colour tables a conversion is given, because
 * vector pixels read the one and tail pixels the other.
 */
#include "process/process_simd.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(FOTRIXP_AVX2)
#include <immintrin.h>
#endif

namespace fotrixp {

#if defined(FOTRIXP_AVX2)

bool Avx2Available() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

namespace {

// Apply's rounding and clamping of eight sums: below zero 0, else (sum + 32) >> 6 up to 255.
FOTRIXP_AVX2 __m256i Finish(__m256i sum) {
  // The arithmetic shift keeps negative sums negative or zero, so clamping afterwards matches
  // Apply's early test: -40 gives -8 >> 6 = -1, then 0.
  const __m256i shifted = _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(32)), 6);
  return _mm256_min_epi32(_mm256_max_epi32(shifted, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

FOTRIXP_AVX2 __m256i Tap(const LagrangeKernel& kernel, int k, __m256i samples) {
  return _mm256_i32gather_epi32(kernel.taps[std::size_t(k)].data(), samples, 4);
}

// Four 64-bit compare masks as four 32-bit ones.
FOTRIXP_AVX2 __m128i Narrow(__m256d mask) {
  // Each 64-bit mask is all ones or all zeros, so its low 32 bits stand for it; lanes 0, 2, 4 and
  // 6 move to the low half.
  return _mm256_castsi256_si128(
      _mm256_permutevar8x32_epi32(_mm256_castpd_si256(mask), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7)));
}

FOTRIXP_AVX2 __m256i Gather(const std::int32_t* table, __m256i index) {
  return _mm256_i32gather_epi32(table, index, 4);
}

// An output table's entry from a colour sum: its sixteenth held to the table.
FOTRIXP_AVX2 __m256i Entry(__m256i sum) {
  // The clamp has to come before the gather, since a strong colour can push the sum below zero or
  // past the table's last entry.
  return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(sum, 4), _mm256_setzero_si256()),
                          _mm256_set1_epi32(FotrixColorTables::kOutputEntries - 1));
}

// The signed low 16 bits of each lane.
FOTRIXP_AVX2 __m256i Low(__m256i terms) { return _mm256_srai_epi32(_mm256_slli_epi32(terms, 16), 16); }

}  // namespace

FOTRIXP_AVX2 void BuildKernelAvx2(LagrangeKernel& kernel, double t) {
  const std::array<double, 4> weights = LagrangeWeights(t);
  const __m256d half = _mm256_set1_pd(0.5), minus_half = _mm256_set1_pd(-0.5), four = _mm256_set1_pd(4.0);
  for (std::size_t k = 0; k < 4; ++k) {
    const __m256d scale = _mm256_set1_pd(weights[k] * 64.0);
    std::int32_t* taps = kernel.taps[k].data();
    // Small integers are exact in double, so stepping by four adds no error and the products match
    // the scalar loop's.
    __m256d samples = _mm256_setr_pd(0.0, 1.0, 2.0, 3.0);
    for (int s = 0; s < 256; s += 4, samples = _mm256_add_pd(samples, four)) {
      // The truncation is exact to subtract, so the rest says which way the half goes.
      const __m256d x = _mm256_mul_pd(scale, samples);
      const __m128i whole = _mm256_cvttpd_epi32(x);
      const __m256d rest = _mm256_sub_pd(x, _mm256_cvtepi32_pd(whole));
      const __m128i up = Narrow(_mm256_cmp_pd(rest, half, _CMP_GE_OQ));
      const __m128i down = Narrow(_mm256_cmp_pd(rest, minus_half, _CMP_LE_OQ));
      // A true mask is -1 as an integer, so subtracting `up` adds one and adding `down` takes one
      // away: -2.5 truncates to -2, leaves -0.5 and becomes -3.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(taps + s), _mm_add_epi32(_mm_sub_epi32(whole, up), down));
    }
  }
}

FOTRIXP_AVX2 void InterpolateSamplesAvx2(const LagrangeKernel& kernel, const BYTE* const rows[4], BYTE flip, int bias,
                                         int* out, int count) {
  const __m128i flips = _mm_set1_epi8(static_cast<char>(flip));
  const __m256i biases = _mm256_set1_epi32(bias);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i sum = _mm256_setzero_si256();
    for (int k = 0; k < 4; ++k) {
      const __m128i bytes = _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[k] + i)), flips);
      sum = _mm256_add_epi32(sum, Tap(kernel, k, _mm256_cvtepu8_epi32(bytes)));
    }
    // The bias comes off after the clamp, so results span -bias..255 - bias, as in the scalar
    // tail.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_sub_epi32(Finish(sum), biases));
  }
  for (; i < count; ++i)
    out[i] = kernel.Apply(rows[0][i] ^ flip, rows[1][i] ^ flip, rows[2][i] ^ flip, rows[3][i] ^ flip) - bias;
}

// `out` must not overlap `even`: each output needs the sample before it, which an in-place write
// would already have replaced.
FOTRIXP_AVX2 void MidpointsAvx2(const LagrangeKernel& kernel, const int* even, int* out, int count) {
  const auto at = [&](int i) { return even[std::clamp(i, 0, count - 1)]; };
  const auto one = [&](int i) { out[i] = kernel.Apply(at(i - 1), at(i), at(i + 1), at(i + 2)); };
  // An empty line has to leave here, as one(0) would write out[0] and clamp to an upper bound of
  // -1.
  if (count <= 0) return;
  one(0);
  // From 1 on, all four neighbours lie inside while i + 2 < count.
  int i = 1;
  // The fourth tap reads up to even[i + 9], hence the ten. With count 11 one round covers 1..8,
  // and the tail does 9 and 10 with clamped indices.
  for (; i + 8 + 2 <= count; i += 8) {
    __m256i sum = _mm256_setzero_si256();
    for (int k = 0; k < 4; ++k)
      sum = _mm256_add_epi32(
          sum, Tap(kernel, k, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(even + i - 1 + k))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), Finish(sum));
  }
  for (; i < count; ++i) one(i);
}

namespace {

// Eight samples as 32-bit lanes.
FOTRIXP_AVX2 __m256i Eight(const int* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
// Overloaded beside the int form so that one conversion template serves both sample types; it
// reads exactly eight bytes.
FOTRIXP_AVX2 __m256i Eight(const BYTE* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

template <typename Sample>
FOTRIXP_AVX2 void ConvertAvx2(const FotrixColorTables& tables, const WideColourTables& wide, const Sample* y,
                              const Sample* u, const Sample* v, int count, BYTE* bgr) {
  // Entry divides by sixteen, so adding 8 first rounds to nearest: 23 gives 31 >> 4 = 1, 24 gives
  // 32 >> 4 = 2.
  const __m256i eight = _mm256_set1_epi32(8);
  // Blue, green and red bytes of each 4-byte pixel packed to three bytes at the low end of each
  // half.
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                        9, 10, 12, 13, 14, -1, -1, -1, -1);
  // The second store of a round ends at byte 3x + 28. Ten pixels own 30 bytes but nine only 27, so
  // the loop needs ten pixels left to write eight.
  int x = 0;
  // Each round writes four bytes past its eight pixels, which the next round or the tail covers.
  for (; x + 10 <= count; x += 8) {
    const __m256i ys = Eight(y + x), us = Eight(u + x), vs = Eight(v + x);
    const __m256i luma = _mm256_add_epi32(Gather(wide.y.data(), ys), eight);
    // One gather per chroma plane fetches two terms; blue and red take the sign-extended low
    // halves, and green adds both high halves.
    const __m256i u_terms = Gather(wide.u_terms.data(), us), v_terms = Gather(wide.v_terms.data(), vs);
    const __m256i blue = Gather(wide.blue.data(), Entry(_mm256_add_epi32(luma, Low(u_terms))));
    const __m256i green = Gather(
        wide.green.data(),
        Entry(_mm256_add_epi32(luma, _mm256_add_epi32(_mm256_srai_epi32(v_terms, 16), _mm256_srai_epi32(u_terms, 16)))));
    const __m256i red = Gather(wide.red.data(), Entry(_mm256_add_epi32(luma, Low(v_terms))));
    // The shuffle works within each 128-bit half, so each half ends up with its own twelve packed
    // bytes and is stored separately.
    const __m256i pixels = _mm256_shuffle_epi8(
        _mm256_or_si256(blue, _mm256_or_si256(_mm256_slli_epi32(green, 8), _mm256_slli_epi32(red, 16))), pack);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr + 3 * x), _mm256_castsi256_si128(pixels));
    // This store has to follow the first, whose last four bytes are zeros that the fifth pixel
    // onwards must overwrite.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr + 3 * x + 12), _mm256_extracti128_si256(pixels, 1));
  }
  for (; x < count; ++x) tables.Convert(y[x], u[x] - 128, v[x] - 128, bgr + 3 * x);
}

}  // namespace

FOTRIXP_AVX2 void ConvertLineAvx2(const FotrixColorTables& tables, const WideColourTables& wide, const int* y,
                                  const int* u, const int* v, int count, BYTE* bgr) {
  ConvertAvx2(tables, wide, y, u, v, count, bgr);
}

FOTRIXP_AVX2 void ConvertBytesAvx2(const FotrixColorTables& tables, const WideColourTables& wide, const BYTE* y,
                                   const BYTE* u, const BYTE* v, int count, BYTE* bgr) {
  ConvertAvx2(tables, wide, y, u, v, count, bgr);
}

FOTRIXP_AVX2 void ChromaSequencesAvx2(const std::int8_t* chroma, int line, int start, int count, BYTE* u,
                                      BYTE* v) {
  const auto one = [&](int j) {
    const int p = start + j;
    // At a line end the one neighbour stands in for both, so the mean is that neighbour itself;
    // the line needs at least two samples.
    const int before = p > 0 ? p - 1 : p + 1, after = p < line - 1 ? p + 1 : p - 1;
    const int own = chroma[p], other = (chroma[before] + chroma[after]) / 2;
    u[j] = BYTE(((p & 1) == 0 ? own : other) + 128);
    v[j] = BYTE(((p & 1) == 0 ? other : own) + 128);
  };
  // Inside the line both neighbours are there: sixteen samples at a time, the division by two
  // rounding towards zero as the plain one does.
  int j = 0;
  // Position 0 has no left neighbour, so it is done singly before the vector loop reads at - 1.
  for (; j < count && start + j < 1; ++j) one(j);
  // Taken after the scalar step, which may have moved j to an odd position. Rounds advance by
  // sixteen, so the parity of the lanes then holds for the whole loop.
  const __m256i odd = ((start + j) & 1) == 0 ? _mm256_set1_epi32(int(0xFFFF0000u)) : _mm256_set1_epi32(0x0000FFFF);
  const __m256i offset = _mm256_set1_epi16(128);
  // Packing works per 128-bit half and leaves U, V, U, V in blocks of eight bytes; this order
  // brings the two U blocks together, then the two V blocks.
  const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
  // The right-hand neighbours reach position start + j + 16, which therefore has to be inside the
  // line.
  for (; j + 16 <= count && start + j + 16 < line; j += 16) {
    const std::int8_t* at = chroma + start + j;
    const auto load = [](const std::int8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m256i own = _mm256_cvtepi8_epi16(load(at));
    const __m256i sum = _mm256_add_epi16(_mm256_cvtepi8_epi16(load(at - 1)), _mm256_cvtepi8_epi16(load(at + 1)));
    // Subtracting the sign adds one to negative sums before the shift, which alone would round
    // down: -3 becomes -2, then -1, as -3 / 2 does.
    const __m256i other = _mm256_srai_epi16(_mm256_sub_epi16(sum, _mm256_srai_epi16(sum, 15)), 1);
    // Lanes on odd positions take the other component for U.
    const __m256i us = _mm256_add_epi16(_mm256_blendv_epi8(own, other, odd), offset);
    // V makes the opposite choice under the same mask. Both components are in -128..127, so with
    // the offset they fit a byte and packing never saturates.
    const __m256i vs = _mm256_add_epi16(_mm256_blendv_epi8(other, own, odd), offset);
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(us, vs), order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + j), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + j), _mm256_extracti128_si256(packed, 1));
  }
  for (; j < count; ++j) one(j);
}

#else

// Without AVX2 support in the build this answers false, and the empty functions below write
// nothing, so callers have to ask here before relying on their output.
bool Avx2Available() { return false; }
void ChromaSequencesAvx2(const std::int8_t*, int, int, int, BYTE*, BYTE*) {}
void ConvertLineAvx2(const FotrixColorTables&, const WideColourTables&, const int*, const int*, const int*, int,
                     BYTE*) {}
void ConvertBytesAvx2(const FotrixColorTables&, const WideColourTables&, const BYTE*, const BYTE*, const BYTE*, int,
                      BYTE*) {}
void BuildKernelAvx2(LagrangeKernel&, double) {}
void InterpolateSamplesAvx2(const LagrangeKernel&, const BYTE* const*, BYTE, int, int*, int) {}
void MidpointsAvx2(const LagrangeKernel&, const int*, int*, int) {}

#endif

bool SumsFitWords(const FotrixColorTables& tables) {
  const auto [y_low, y_high] = std::minmax_element(tables.y_terms().begin(), tables.y_terms().end());
  const auto [gv_low, gv_high] = std::minmax_element(tables.gv_terms().begin(), tables.gv_terms().end());
  // Pairing the extremes of both tables covers every mix of luma and V. Highs of 20000 and 13000
  // give 33008, above 32767, so such tables are refused.
  const int low = *y_low + 8 + *gv_low, high = *y_high + 8 + *gv_high;
  return *y_high + 8 <= INT16_MAX && low >= INT16_MIN && high <= INT16_MAX;
}

// These are copies, so Fill has to run again whenever the source tables change.
void WideColourTables::Fill(const FotrixColorTables& tables) {
  for (int i = 0; i < 256; ++i) {
    y[std::size_t(i)] = tables.Y(i);
    const auto both = [](std::int16_t low, std::int16_t high) {
      // Going through unsigned 16 bits stops a negative low term from spilling its sign into the
      // high one: -2 and 3 pack to 0x0003FFFE.
      return std::int32_t(std::uint32_t(std::uint16_t(low)) | (std::uint32_t(std::uint16_t(high)) << 16));
    };
    u_terms[std::size_t(i)] = both(tables.Bu(i - 128), tables.Gu(i - 128));
    v_terms[std::size_t(i)] = both(tables.Rv(i - 128), tables.Gv(i - 128));
  }
  std::copy(tables.blue().begin(), tables.blue().end(), blue.begin());
  std::copy(tables.green().begin(), tables.green().end(), green.begin());
  std::copy(tables.red().begin(), tables.red().end(), red.begin());
}

}  // namespace fotrixp
