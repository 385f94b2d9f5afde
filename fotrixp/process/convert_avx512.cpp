// The colour conversion sixty-four pixels at a time with AVX-512's permutes (where the processor
// has them, chosen at run time): the five 256-entry term tables and the three 1024-entry output
// tables are looked up from registers by their indices' low bits and picked among by the high
// ones, where gathers would fetch element by element. The terms are summed in 16 bits, which
// WideColourTables::words vouches for, so every byte is the one Convert writes.
#include <algorithm>
#include <array>
#include <cstdint>

#include "process/process_simd.h"

#if defined(FOTRIXP_AVX2)
#include <immintrin.h>
#endif

namespace fotrixp {

#if defined(FOTRIXP_AVX2)

bool Avx512Available() {
  static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("avx512vbmi");
  return available;
}

namespace {

FOTRIXP_AVX512 __m512i Load(const void* p) { return _mm512_loadu_si512(p); }

// Where each byte of the three 64-byte stores of 64 pixels comes from: blue or green (a second
// source from 64 on) by the first permute, red by the second where its mask is set. And the
// order that gathers the low bytes of Widen's two registers back into pixel order.
struct Interleave {
  std::array<std::array<std::uint8_t, 64>, 3> blue_green{}, red{};
  std::array<std::uint64_t, 3> red_mask{};
  std::array<std::uint8_t, 64> compact{};
};

constexpr Interleave MakeInterleave() {
  Interleave table;
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 64; ++j) {
      const int position = 64 * k + j, pixel = position / 3, channel = position % 3;
      table.blue_green[std::size_t(k)][std::size_t(j)] = std::uint8_t(channel == 1 ? 64 + pixel : pixel);
      table.red[std::size_t(k)][std::size_t(j)] = std::uint8_t(pixel);
      if (channel == 2) table.red_mask[std::size_t(k)] |= std::uint64_t(1) << j;
    }
  // Pixel j sits in the 128-bit lane j / 16 of the first register (j % 16 below 8) or the
  // second, at word j % 8 of that lane.
  for (int j = 0; j < 64; ++j) {
    const int lane = j / 16, at = j % 16, word = 8 * lane + at % 8;
    table.compact[std::size_t(j)] = std::uint8_t((at < 8 ? 0 : 64) + 2 * word);
  }
  return table;
}

constexpr Interleave kInterleave = MakeInterleave();

// A 256-entry table of 16-bit terms at 32 indices (0..255, one per 16-bit lane): a quarter of the
// table per permute, then bits 6 and 7 pick the quarter.
FOTRIXP_AVX512 __m512i Terms(const std::int16_t* table, __m512i index) {
  const __m512i q0 = _mm512_permutex2var_epi16(Load(table), index, Load(table + 32));
  const __m512i q1 = _mm512_permutex2var_epi16(Load(table + 64), index, Load(table + 96));
  const __m512i q2 = _mm512_permutex2var_epi16(Load(table + 128), index, Load(table + 160));
  const __m512i q3 = _mm512_permutex2var_epi16(Load(table + 192), index, Load(table + 224));
  const __mmask32 bit6 = _mm512_test_epi16_mask(index, _mm512_set1_epi16(64));
  const __mmask32 bit7 = _mm512_test_epi16_mask(index, _mm512_set1_epi16(128));
  return _mm512_mask_blend_epi16(bit7, _mm512_mask_blend_epi16(bit6, q0, q1), _mm512_mask_blend_epi16(bit6, q2, q3));
}

// An output table's entry for each of 32 colour sums: the sixteenth held to 0..1023.
FOTRIXP_AVX512 __m512i Entry(__m512i sum) {
  return _mm512_min_epi16(_mm512_max_epi16(_mm512_srai_epi16(sum, 4), _mm512_setzero_si512()),
                          _mm512_set1_epi16(FotrixColorTables::kOutputEntries - 1));
}

// 64 entries of a 1024-byte output table for 16-bit indices (two registers, their pixels as
// Widen leaves them): an eighth of the table per permute by the indices' low seven bits, then
// bits 7, 8 and 9 pick the eighth.
FOTRIXP_AVX512 __m512i Output(const BYTE* table, __m512i first, __m512i second) {
  const __m512i order = Load(kInterleave.compact.data());
  const __m512i index = _mm512_permutex2var_epi8(first, order, second);
  const __m512i eighth = _mm512_permutex2var_epi8(_mm512_srli_epi16(first, 7), order, _mm512_srli_epi16(second, 7));
  __m512i parts[8];
  for (int k = 0; k < 8; ++k) parts[k] = _mm512_permutex2var_epi8(Load(table + 128 * k), index, Load(table + 128 * k + 64));
  const __mmask64 bit0 = _mm512_test_epi8_mask(eighth, _mm512_set1_epi8(1));
  const __mmask64 bit1 = _mm512_test_epi8_mask(eighth, _mm512_set1_epi8(2));
  const __mmask64 bit2 = _mm512_test_epi8_mask(eighth, _mm512_set1_epi8(4));
  const __m512i q0 = _mm512_mask_blend_epi8(bit1, _mm512_mask_blend_epi8(bit0, parts[0], parts[1]),
                                            _mm512_mask_blend_epi8(bit0, parts[2], parts[3]));
  const __m512i q1 = _mm512_mask_blend_epi8(bit1, _mm512_mask_blend_epi8(bit0, parts[4], parts[5]),
                                            _mm512_mask_blend_epi8(bit0, parts[6], parts[7]));
  return _mm512_mask_blend_epi8(bit2, q0, q1);
}


// 64 bytes as two registers of 16-bit lanes: the first eight of each 128-bit lane (half 0) or the
// last eight, so the pixels come in Output's order.
FOTRIXP_AVX512 __m512i Widen(__m512i bytes, int half) {
  return half == 0 ? _mm512_unpacklo_epi8(bytes, _mm512_setzero_si512())
                   : _mm512_unpackhi_epi8(bytes, _mm512_setzero_si512());
}

}  // namespace

FOTRIXP_AVX512 void ConvertBytesAvx512(const FotrixColorTables& tables, const BYTE* y, const BYTE* u, const BYTE* v,
                                       int count, BYTE* bgr) {
  const __m512i eight = _mm512_set1_epi16(8);
  for (int x = 0; x < count; x += 64) {
    const int n = std::min(64, count - x);
    const __mmask64 in = n == 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1;
    const __m512i ys = _mm512_maskz_loadu_epi8(in, y + x);
    const __m512i us = _mm512_maskz_loadu_epi8(in, u + x);
    const __m512i vs = _mm512_maskz_loadu_epi8(in, v + x);
    __m512i blue[2], green[2], red[2];
    for (int half = 0; half < 2; ++half) {
      const __m512i yw = Widen(ys, half), uw = Widen(us, half), vw = Widen(vs, half);
      const __m512i luma = _mm512_adds_epi16(Terms(tables.y_terms().data(), yw), eight);
      blue[half] = Entry(_mm512_adds_epi16(luma, Terms(tables.bu_terms().data(), uw)));
      green[half] = Entry(_mm512_adds_epi16(_mm512_adds_epi16(luma, Terms(tables.gv_terms().data(), vw)),
                                            Terms(tables.gu_terms().data(), uw)));
      red[half] = Entry(_mm512_adds_epi16(luma, Terms(tables.rv_terms().data(), vw)));
    }
    const __m512i b = Output(tables.blue().data(), blue[0], blue[1]);
    const __m512i g = Output(tables.green().data(), green[0], green[1]);
    const __m512i r = Output(tables.red().data(), red[0], red[1]);
    BYTE* to = bgr + 3 * x;
    for (int k = 0; k < 3; ++k) {
      const __m512i bg = _mm512_permutex2var_epi8(b, Load(kInterleave.blue_green[std::size_t(k)].data()), g);
      const __m512i pixels = _mm512_mask_permutexvar_epi8(bg, kInterleave.red_mask[std::size_t(k)],
                                                          Load(kInterleave.red[std::size_t(k)].data()), r);
      // The bytes of the n pixels only.
      const int from = 64 * k, bytes = std::clamp(3 * n - from, 0, 64);
      const __mmask64 out = bytes == 64 ? ~__mmask64(0) : (__mmask64(1) << bytes) - 1;
      _mm512_mask_storeu_epi8(to + from, out, pixels);
    }
  }
}

#else

bool Avx512Available() { return false; }
void ConvertBytesAvx512(const FotrixColorTables&, const BYTE*, const BYTE*, const BYTE*, int, BYTE*) {}

#endif

}  // namespace fotrixp
