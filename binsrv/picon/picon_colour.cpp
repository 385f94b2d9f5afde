#include "picon/picon_colour.h"

#include <cstring>

#include "norv/vector_paths.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define NORV_PICON_VECTOR_COLOUR 1
#endif

namespace binsrv {

namespace {

// The chroma byte of an output column: its blended value and its neighbour's, 3 : 1, rounded.
int widened(const std::uint16_t* row, int x, int neighbour) { return (3 * row[x] + row[neighbour] + 7) >> 4; }

// Output columns 2x and 2x + 1 from the tables.
void plain_pair(const PiconColourTables& c, const std::uint8_t* clamp, const std::uint8_t* luma, PiconChromaRows chroma,
                int x, std::uint8_t* out) {
  const auto b_even = std::size_t(widened(chroma.blue, x, x - 1)), b_odd = std::size_t(widened(chroma.blue, x, x + 1));
  const auto r_even = std::size_t(widened(chroma.red, x, x - 1)), r_odd = std::size_t(widened(chroma.red, x, x + 1));
  const int l0 = luma[2 * x], l1 = luma[2 * x + 1];
  std::uint8_t* to = out + 6 * x;
  to[0] = clamp[l0 + c.bcb[b_even]];
  to[1] = clamp[l0 + c.gcb[b_even] + c.gcr[r_even]];
  to[2] = clamp[l0 + c.rcr[r_even]];
  to[3] = clamp[l1 + c.bcb[b_odd]];
  to[4] = clamp[l1 + c.gcb[b_odd] + c.gcr[r_odd]];
  to[5] = clamp[l1 + c.rcr[r_odd]];
}

#if defined(NORV_PICON_VECTOR_COLOUR)

// Everything below runs only where the processor has 256-bit integer vectors (AVX2).
#define VECTOR [[gnu::target("avx2"), gnu::always_inline]] inline

// A colour term t(i) = trunc(0.5 + k (i - 128)) of the tables, computed on sixteen 16-bit lanes:
// with m = |i - 128|, (K m + C) >> 14 for i >= 128 and -max(0, (K m + C') >> 14) below, where
// K = k x 2^14 rounded and C, C' were chosen so that every one of the 256 values equals the
// table's (the tests check all of them). The tables' green terms are the negatives of such terms.
struct TermConstants {
  __m256i factor;  // 16-bit pairs (K, 1), for a multiply-add with pairs (m, C)
  __m256i above;   // C, for i >= 128
  __m256i below;   // C' - C
};

[[gnu::target("avx2")]] TermConstants term_constants(int factor, int above, int below) {
  return {_mm256_set1_epi32(std::int32_t(std::uint32_t(factor) | 1u << 16)), _mm256_set1_epi16(std::int16_t(above)),
          _mm256_set1_epi16(std::int16_t(below - above))};
}

struct Terms {
  TermConstants red, green_blue, green_red, blue;
};

// Chroma bytes taken apart once for the two terms each gives.
struct ChromaLanes {
  __m256i below;      // all ones where the byte is below 128
  __m256i magnitude;  // |byte - 128|
};

VECTOR ChromaLanes chroma_lanes(__m256i bytes) {
  const __m256i d = _mm256_sub_epi16(bytes, _mm256_set1_epi16(128));
  return {_mm256_cmpgt_epi16(_mm256_setzero_si256(), d), _mm256_abs_epi16(d)};
}

VECTOR __m256i term(ChromaLanes lanes, const TermConstants& k) {
  const __m256i c = _mm256_add_epi16(k.above, _mm256_and_si256(lanes.below, k.below));
  const __m256i low = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(lanes.magnitude, c), k.factor), 14);
  const __m256i high = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(lanes.magnitude, c), k.factor), 14);
  const __m256i q = _mm256_max_epi16(_mm256_packs_epi32(low, high), _mm256_setzero_si256());
  return _mm256_sub_epi16(_mm256_xor_si256(q, lanes.below), lanes.below);
}

// Sixteen pixels' blue, green and red sums (16-bit lanes) from their luma and chroma bytes.
struct Sums {
  __m256i blue, green, red;
};

VECTOR Sums sums(const Terms& t, __m256i luma, __m256i blue_bytes, __m256i red_bytes) {
  const ChromaLanes b = chroma_lanes(blue_bytes), r = chroma_lanes(red_bytes);
  const __m256i green = _mm256_add_epi16(term(b, t.green_blue), term(r, t.green_red));
  return {_mm256_add_epi16(luma, term(b, t.blue)), _mm256_sub_epi16(luma, green),
          _mm256_add_epi16(luma, term(r, t.red))};
}

// Sixteen chroma values (from x) widened to the bytes of 32 columns. The 256-bit unpacks work
// within each 128-bit half: `first` holds columns 0-7 and 16-23, `second` columns 8-15 and
// 24-31, as the luma's unpacked halves do.
VECTOR void widen(const std::uint16_t* row, int x, __m256i* first, __m256i* second) {
  const __m256i centre = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
  const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x - 1));
  const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + 1));
  const __m256i base =
      _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(centre, centre), centre), _mm256_set1_epi16(7));
  const __m256i even = _mm256_srli_epi16(_mm256_add_epi16(base, left), 4);
  const __m256i odd = _mm256_srli_epi16(_mm256_add_epi16(base, right), 4);
  *first = _mm256_unpacklo_epi16(even, odd);
  *second = _mm256_unpackhi_epi16(even, odd);
}

// Four pixels as blue-green-red-zero words made into twelve bytes at `out`: two 8-byte stores
// whose last two bytes a later store writes again; `last` keeps the second store to six bytes.
VECTOR void store_four(__m128i pixels, std::uint8_t* out, bool last) {
  const __m128i first = _mm_and_si128(pixels, _mm_set1_epi64x(0x0000000000FFFFFF));
  const __m128i second = _mm_and_si128(_mm_srli_epi64(pixels, 8), _mm_set1_epi64x(0x0000FFFFFF000000));
  const __m128i six = _mm_or_si128(first, second);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), six);
  const __m128i upper = _mm_srli_si128(six, 8);
  if (!last) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), upper);
    return;
  }
  const auto bytes = std::uint64_t(_mm_cvtsi128_si64(upper));
  std::memcpy(out + 6, &bytes, 6);
}

// Columns 2x .. 2x + 31 (96 bytes at out + 6x); `last` when nothing of the row follows them.
VECTOR void group(const Terms& t, const std::uint8_t* luma, PiconChromaRows chroma, int x, std::uint8_t* out,
                  bool last) {
  __m256i blue[2], red[2];
  widen(chroma.blue, x, &blue[0], &blue[1]);
  widen(chroma.red, x, &red[0], &red[1]);
  const __m256i luma_bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma + 2 * x));
  const __m256i zero = _mm256_setzero_si256();
  const Sums a = sums(t, _mm256_unpacklo_epi8(luma_bytes, zero), blue[0], red[0]);
  const Sums b = sums(t, _mm256_unpackhi_epi8(luma_bytes, zero), blue[1], red[1]);
  // Clamped to bytes by the saturating pack (columns back in order), then interleaved.
  const __m256i blues = _mm256_packus_epi16(a.blue, b.blue), greens = _mm256_packus_epi16(a.green, b.green);
  const __m256i reds = _mm256_packus_epi16(a.red, b.red);
  const __m256i blue_green[2] = {_mm256_unpacklo_epi8(blues, greens), _mm256_unpackhi_epi8(blues, greens)};
  const __m256i red_zero[2] = {_mm256_unpacklo_epi8(reds, zero), _mm256_unpackhi_epi8(reds, zero)};
  // The lower halves hold pixels 0-15 and the upper halves pixels 16-31, four to an unpacked
  // vector: 0-3 and 4-7 from blue_green[0], 8-11 and 12-15 from blue_green[1]. Stored in
  // address order, so that each store's two extra bytes are written again by a later one.
  __m256i four[4];
  for (int part = 0; part < 2; ++part) {
    four[2 * part] = _mm256_unpacklo_epi16(blue_green[part], red_zero[part]);
    four[2 * part + 1] = _mm256_unpackhi_epi16(blue_green[part], red_zero[part]);
  }
  std::uint8_t* to = out + 6 * x;
  for (int q = 0; q < 4; ++q) store_four(_mm256_castsi256_si128(four[q]), to + 12 * q, false);
  for (int q = 0; q < 4; ++q) store_four(_mm256_extracti128_si256(four[q], 1), to + 48 + 12 * q, last && q == 3);
}

// The whole groups of sixteen chroma columns; the first column left over.
[[gnu::target("avx2")]] int vector_groups(const std::uint8_t* luma, PiconChromaRows chroma, int cw, std::uint8_t* out) {
  static const Terms terms{term_constants(22968, 8355, -8028), term_constants(5636, 8331, -8052),
                           term_constants(11698, 8497, -7886), term_constants(29032, 8267, -8116)};
  int x = 0;
  for (; x + 16 <= cw; x += 16) group(terms, luma, chroma, x, out, x + 16 == cw);
  return x;
}

#undef VECTOR
#endif

}  // namespace

bool PiconColourKernelRuns(PiconColourKernel kernel) {
  if (kernel == PiconColourKernel::plain) return true;
#if defined(NORV_PICON_VECTOR_COLOUR)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

PiconColourKernel PiconFastestColourKernel() {
  return norv::vector_paths() && PiconColourKernelRuns(PiconColourKernel::vector) ? PiconColourKernel::vector
                                                                                   : PiconColourKernel::plain;
}

void PiconColourRow(PiconColourKernel kernel, const PiconColourTables& tables, const std::uint8_t* clamp,
                    const std::uint8_t* luma, PiconChromaRows chroma, int cw, std::uint8_t* out) {
  int x = 0;
#if defined(NORV_PICON_VECTOR_COLOUR)
  if (kernel == PiconColourKernel::vector) x = vector_groups(luma, chroma, cw, out);
#endif
  for (; x < cw; ++x) plain_pair(tables, clamp, luma, chroma, x, out);
}

}  // namespace binsrv
