#include "ddraw/frame_convert.h"

#include <immintrin.h>

#include <cstring>

namespace norv::ddraw {
namespace {

// One row of each layout to 0x00RRGGBB; the layout is chosen once a frame, and each row is a
// plain loop.
using RowKernel = void (*)(const std::uint8_t* in, std::uint32_t width,
                           const std::array<std::uint32_t, 256>& palette, std::uint32_t* out);

void row_from_indices(const std::uint8_t* in, std::uint32_t width, const std::array<std::uint32_t, 256>& palette,
                      std::uint32_t* out) {
  for (std::size_t x = 0; x < width; ++x) out[x] = palette[in[x]];
}

// Five- and six-bit channels widen to eight bits by repeating their top bits below them.
template <bool FiveSixFive>
std::uint32_t widen_sixteen(std::uint32_t v) {
  const std::uint32_t r5 = FiveSixFive ? v >> 11 : (v >> 10) & 31;
  const std::uint32_t b5 = v & 31;
  const std::uint32_t r = (r5 << 3) | (r5 >> 2);
  const std::uint32_t b = (b5 << 3) | (b5 >> 2);
  std::uint32_t g;
  if constexpr (FiveSixFive) {
    const std::uint32_t g6 = (v >> 5) & 63;
    g = (g6 << 2) | (g6 >> 4);
  } else {
    const std::uint32_t g5 = (v >> 5) & 31;
    g = (g5 << 3) | (g5 >> 2);
  }
  return (r << 16) | (g << 8) | b;
}

// Every bit of a widened pixel comes from one byte of the raw one or the other, never from both,
// so a pixel is the OR of its low byte's and its high byte's share: two lookups in tables small
// enough to stay in the first-level cache.
struct SixteenTables {
  std::array<std::uint32_t, 256> low;
  std::array<std::uint32_t, 256> high;
};

template <bool FiveSixFive>
const SixteenTables& sixteen_tables() {
  static const SixteenTables tables = [] {
    SixteenTables made{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
      made.low[byte] = widen_sixteen<FiveSixFive>(byte);
      made.high[byte] = widen_sixteen<FiveSixFive>(byte << 8);
    }
    return made;
  }();
  return tables;
}

template <bool FiveSixFive>
void scalar_from_sixteen(const std::uint8_t* in, std::size_t first, std::uint32_t width, std::uint32_t* out) {
  const SixteenTables& tables = sixteen_tables<FiveSixFive>();
  for (std::size_t x = first; x < width; ++x) out[x] = tables.low[in[2 * x]] | tables.high[in[2 * x + 1]];
}

// Eight pixels at a time: each channel is masked in place and widened by one high multiply,
// (c << s) * k >> 16 giving (c << 3 | c >> 2) for five bits and (c << 2 | c >> 4) for six, the
// same as the widening above; then blue and green are paired and each pair interleaved with red.
// The multipliers: 264 widens five bits at 11 (8.25 = 33 / 4), 528 five bits at 10, 16896 five
// bits at 5, 8320 six bits at 5 (65 / 16 x 32), blue being shifted up to bit 11 first.
template <bool FiveSixFive>
struct SixteenLanes {
  static constexpr std::uint16_t kRedMask = FiveSixFive ? 0xF800 : 0x7C00;
  static constexpr std::uint16_t kRedScale = FiveSixFive ? 264 : 528;
  static constexpr std::uint16_t kGreenMask = FiveSixFive ? 0x07E0 : 0x03E0;
  static constexpr std::uint16_t kGreenScale = FiveSixFive ? 8320 : 16896;
  static constexpr std::uint16_t kBlueScale = 264;
};

template <bool FiveSixFive>
void row_from_sixteen_sse2(const std::uint8_t* in, std::uint32_t width, const std::array<std::uint32_t, 256>&,
                           std::uint32_t* out) {
  using Lanes = SixteenLanes<FiveSixFive>;
  const __m128i red_mask = _mm_set1_epi16(short(Lanes::kRedMask)), red_scale = _mm_set1_epi16(short(Lanes::kRedScale));
  const __m128i green_mask = _mm_set1_epi16(short(Lanes::kGreenMask));
  const __m128i green_scale = _mm_set1_epi16(short(Lanes::kGreenScale));
  const __m128i blue_scale = _mm_set1_epi16(short(Lanes::kBlueScale));
  std::size_t x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * x));
    const __m128i r = _mm_mulhi_epu16(_mm_and_si128(v, red_mask), red_scale);
    const __m128i g = _mm_mulhi_epu16(_mm_and_si128(v, green_mask), green_scale);
    const __m128i b = _mm_mulhi_epu16(_mm_slli_epi16(v, 11), blue_scale);
    const __m128i gb = _mm_or_si128(b, _mm_slli_epi16(g, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(gb, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(gb, r));
  }
  scalar_from_sixteen<FiveSixFive>(in, x, width, out);
}

// The same sixteen pixels at a time, where the processor has AVX2.
template <bool FiveSixFive>
__attribute__((target("avx2"))) void row_from_sixteen_avx2(const std::uint8_t* in, std::uint32_t width,
                                                           const std::array<std::uint32_t, 256>& palette,
                                                           std::uint32_t* out) {
  using Lanes = SixteenLanes<FiveSixFive>;
  const __m256i red_mask = _mm256_set1_epi16(short(Lanes::kRedMask));
  const __m256i red_scale = _mm256_set1_epi16(short(Lanes::kRedScale));
  const __m256i green_mask = _mm256_set1_epi16(short(Lanes::kGreenMask));
  const __m256i green_scale = _mm256_set1_epi16(short(Lanes::kGreenScale));
  const __m256i blue_scale = _mm256_set1_epi16(short(Lanes::kBlueScale));
  std::size_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2 * x));
    const __m256i r = _mm256_mulhi_epu16(_mm256_and_si256(v, red_mask), red_scale);
    const __m256i g = _mm256_mulhi_epu16(_mm256_and_si256(v, green_mask), green_scale);
    const __m256i b = _mm256_mulhi_epu16(_mm256_slli_epi16(v, 11), blue_scale);
    const __m256i gb = _mm256_or_si256(b, _mm256_slli_epi16(g, 8));
    // Each interleave works within its 128-bit half: pixels 0-3 and 8-11, then 4-7 and 12-15.
    const __m256i low = _mm256_unpacklo_epi16(gb, r), high = _mm256_unpackhi_epi16(gb, r);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 8), _mm256_permute2x128_si256(low, high, 0x31));
  }
  row_from_sixteen_sse2<FiveSixFive>(in + 2 * x, width - std::uint32_t(x), palette, out + x);
}

template <bool FiveSixFive>
RowKernel sixteen_kernel() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? row_from_sixteen_avx2<FiveSixFive> : row_from_sixteen_sse2<FiveSixFive>;
}

void row_from_rgb24(const std::uint8_t* in, std::uint32_t width, const std::array<std::uint32_t, 256>&,
                    std::uint32_t* out) {
  for (std::size_t x = 0; x < width; ++x)
    out[x] = in[3 * x] | (std::uint32_t(in[3 * x + 1]) << 8) | (std::uint32_t(in[3 * x + 2]) << 16);
}

void row_from_xrgb32(const std::uint8_t* in, std::uint32_t width, const std::array<std::uint32_t, 256>&,
                     std::uint32_t* out) {
  for (std::size_t x = 0; x < width; ++x)
    out[x] = in[4 * x] | (std::uint32_t(in[4 * x + 1]) << 8) | (std::uint32_t(in[4 * x + 2]) << 16);
}

RowKernel kernel_for(std::uint32_t depth) {
  switch (depth) {
    case 8: return row_from_indices;
    case 15: return sixteen_kernel<false>();
    case 16: return sixteen_kernel<true>();
    case 24: return row_from_rgb24;
    default: return row_from_xrgb32;
  }
}

}  // namespace

void convert_to_xrgb(const std::uint8_t* pixels, std::size_t pitch, std::uint32_t width, std::uint32_t height,
                     std::uint32_t depth, const std::array<std::uint32_t, 256>& palette, std::uint32_t* out) {
  const RowKernel row = kernel_for(depth);
  for (std::uint32_t y = 0; y < height; ++y, pixels += pitch, out += width) row(pixels, width, palette, out);
}

}  // namespace norv::ddraw
