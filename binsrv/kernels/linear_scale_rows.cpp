#include "kernels/linear_scale_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace binsrv {

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::uint8_t* row_bytes(ConstPlane<Px24> p, int y) {
  return reinterpret_cast<const std::uint8_t*>(p.base + static_cast<std::ptrdiff_t>(y) * p.stride);
}
std::uint8_t* row_bytes(Plane<Px24> p, int y) {
  return reinterpret_cast<std::uint8_t*>(p.base + static_cast<std::ptrdiff_t>(y) * p.stride);
}

// The blend table's rows, computed: table[a][v] = (q + (q >> 8)) >> 8 with q = v * (255 - a) + 128,
// the same value as (32896 + 257 * (255 - a) * v) >> 16 for every a and v, in 16 bits.
// Plain table: table[w][c] + table[255 - w][n], kept to its low byte as the engine stores it.
void mix_rows_plain(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t n, unsigned w,
                    const zxr::BlendTable& t) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128), low = _mm_set1_epi16(0xFF);
  const __m128i keepC = _mm_set1_epi16(static_cast<short>(255 - w)), keepN = _mm_set1_epi16(static_cast<short>(w));
  const auto scaled = [&](__m128i v, __m128i k) {
    const __m128i q = _mm_add_epi16(_mm_mullo_epi16(v, k), half);
    return _mm_srli_epi16(_mm_add_epi16(q, _mm_srli_epi16(q, 8)), 8);
  };
  for (; i + 16 <= n; i += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i lo = _mm_and_si128(_mm_add_epi16(scaled(_mm_unpacklo_epi8(c, zero), keepC),
                                                   scaled(_mm_unpacklo_epi8(d, zero), keepN)),
                                     low);
    const __m128i hi = _mm_and_si128(_mm_add_epi16(scaled(_mm_unpackhi_epi8(c, zero), keepC),
                                                   scaled(_mm_unpackhi_epi8(d, zero), keepN)),
                                     low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
#endif
  const std::uint8_t* current = t.row(w);
  const std::uint8_t* next = t.row(255 - w);
  for (; i < n; ++i) out[i] = static_cast<std::uint8_t>(current[a[i]] + next[b[i]]);
}

// MMX table: (c * (255 - w) + n * w) >> 8, never above 65025 in 16 bits.
void mix_rows_weighted(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t n, unsigned w) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i keepC = _mm_set1_epi16(static_cast<short>(255 - w)), keepN = _mm_set1_epi16(static_cast<short>(w));
  const auto mixed = [&](__m128i c, __m128i d) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c, keepC), _mm_mullo_epi16(d, keepN)), 8);
  };
  for (; i + 16 <= n; i += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(mixed(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero)),
                                      mixed(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero))));
  }
#endif
  for (; i < n; ++i) out[i] = static_cast<std::uint8_t>((a[i] * (255 - w) + b[i] * w) >> 8);
}

// A destination pixel's two source columns (byte offsets) and the weight of the second.
struct Column {
  std::uint32_t current;
  std::uint32_t next;
  std::int32_t weight;
};

}  // namespace

void linear_rows_24(KernelTable table, const zxr::BlendTable& t, ConstPlane<Px24> src, Plane<Px24> dst,
                    const zxr::Taps& x, const zxr::Taps& y, bool mixPixels) {
  if (dst.empty() || src.width <= 0 || src.height <= 0) return;
  // Columns read, as the engine counts them: a tap's pixel and, where it weighs, the next one.
  int columns = 0;
  for (const zxr::Tap& tap : x) columns = std::max(columns, tap.index + 1 + (mixPixels && tap.weight != 0 ? 1 : 0));
  columns = std::min(columns, src.width);
  std::vector<Column> picks(x.size());
  for (std::size_t j = 0; j < x.size(); ++j) {
    const int c = std::min(x[j].index, columns - 1);
    const int n = mixPixels && x[j].weight != 0 ? std::min(x[j].index + 1, columns - 1) : c;
    picks[j] = {static_cast<std::uint32_t>(c * 3), static_cast<std::uint32_t>(n * 3),
                mixPixels ? std::int32_t{x[j].weight} : 0};
  }
  const std::size_t bytes = static_cast<std::size_t>(columns) * 3;
  // Rows whose pixels are taken one to one are mixed straight into the destination.
  bool direct = !mixPixels && columns == dst.width;
  for (std::size_t j = 0; direct && j < x.size(); ++j) direct = x[j].index == static_cast<int>(j);
  Bytes mixed(direct ? 0 : bytes);
  int builtIndex = -1;
  unsigned builtWeight = 0;
  for (int i = 0; i < dst.height; ++i) {
    const zxr::Tap row = y[static_cast<std::size_t>(i)];
    if (direct || row.index != builtIndex || row.weight != builtWeight) {
      const std::uint8_t* a = row_bytes(src, row.index);
      std::uint8_t* to = direct ? row_bytes(dst, i) : mixed.data();
      // A weight of 0 keeps the row in both tables; the row below is then never read.
      if (row.weight == 0) {
        std::memcpy(to, a, bytes);
      } else {
        const std::uint8_t* b = row_bytes(src, zxr::clamp_index(std::int64_t{row.index} + 1, src.height));
        if (table == KernelTable::plain) mix_rows_plain(a, b, to, bytes, row.weight, t);
        else mix_rows_weighted(a, b, to, bytes, row.weight);
      }
      builtIndex = row.index;
      builtWeight = row.weight;
    }
    if (direct) continue;
    // Difference form: c + ((n - c) * w >> 8), the shift arithmetic.
    const std::uint8_t* m = mixed.data();
    std::uint8_t* out = row_bytes(dst, i);
    for (const Column& p : picks) {
      for (std::uint32_t k = 0; k < 3; ++k) {
        const std::int32_t c = m[p.current + k], n = m[p.next + k];
        *out++ = static_cast<std::uint8_t>(c + (((n - c) * p.weight) >> 8));
      }
    }
  }
}

void halve_box_24(ConstPlane<Px24> src, Plane<Px24> dst) {
  for (int i = 0; i < dst.height; ++i) {
    const std::uint8_t* a = row_bytes(src, 2 * i);
    const std::uint8_t* b = row_bytes(src, 2 * i + 1);
    std::uint8_t* out = row_bytes(dst, i);
    for (int j = 0; j < dst.width; ++j, a += 6, b += 6, out += 3)
      for (int k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>((a[k] + a[k + 3] + b[k] + b[k + 3]) >> 2);
  }
}

}  // namespace binsrv
