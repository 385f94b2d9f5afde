#include "pixvert/core/translator/ycbcr_rows.h"

#include <algorithm>
#include <mutex>

namespace pixvert {
namespace {

// Constants are given to 7 decimal places; they are kept as integers in units of 1e-7 so that
// each table entry is rounded exactly.
constexpr std::int64_t kDecimal = 10'000'000;

// Rounds value / kDecimal to the nearest integer, halves upward (value >= 0).
std::int32_t round_up(std::int64_t value) {
  return static_cast<std::int32_t>((value + kDecimal / 2) / kDecimal);
}
// Rounds value / kDecimal to the nearest integer, halves away from zero.
std::int32_t round_away(std::int64_t value) {
  return value < 0 ? -round_up(-value) : round_up(value);
}
// i x (thousandths / 1000), rounded with halves upward.
std::int32_t scaled_thousandths(int i, std::int64_t thousandths) {
  return static_cast<std::int32_t>((i * thousandths + 500) / 1000);
}

constexpr std::int32_t kLift = 0x10080000;  // 256.5 x 2^20

void build(YCbCrTables& t) {
  for (int i = 0; i < 256; ++i) {
    const std::int64_t y = std::clamp(i - 16, 0, 219);
    const std::int64_t c = std::clamp(i, 16, 240) - 128;
    t.yr[i] = kLift + round_up(y * 12207907667968);
    t.yg[i] = kLift + round_up(y * 12212079951872);
    t.yb[i] = kLift + round_up(y * 12207277473792);
    t.rcr[i] = round_away(c * 16734946852864);
    t.rcb[i] = round_away(c * 18836619264);
    t.gcr[i] = round_away(c * 8531150372864);
    t.gcb[i] = round_away(c * 4101970591744);
    t.bcr[i] = round_away(c * 13063159808);
    t.bcb[i] = round_away(c * 21162825351168);

    t.yrp[i] = scaled_thousandths(i, 2105344);
    t.ygp[i] = scaled_thousandths(i, 4128768);
    t.ybp[i] = scaled_thousandths(i, 802816);
    t.cbr[i] = scaled_thousandths(i, 1212416);
    t.cbg[i] = scaled_thousandths(i, 2383872);
    t.cbb[i] = scaled_thousandths(i, 3596288);
    t.crr[i] = t.cbb[i];
    t.crg[i] = scaled_thousandths(i, 3014656);
    t.crb[i] = scaled_thousandths(i, 581632);
  }
}

std::uint8_t clamp_byte(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// A chroma value from its 2^13-scaled difference: 16..240.
std::uint8_t chroma(std::int32_t scaled) {
  const std::int32_t shifted = (scaled + 4096) >> 13;
  if (shifted > 112) return 240;
  return static_cast<std::uint8_t>(std::max(128 + shifted, 16));
}

struct Bgr {
  std::uint8_t blue, green, red;
};

Bgr ycbcr_to_bgr(const YCbCrTables& t, int y, int cb, int cr) {
  return {clamp_byte(((t.yb[y] + t.bcb[cb] - t.bcr[cr]) >> 20) - 256),
          clamp_byte(((t.yg[y] - t.gcr[cr] - t.gcb[cb]) >> 20) - 256),
          clamp_byte(((t.yr[y] + t.rcr[cr] - t.rcb[cb]) >> 20) - 256)};
}

// v over k by the key K: ((v - k) x K x 32897 + k x 8388735) >> 23, about v K/255 + k (1 - K/255).
std::uint8_t compose(std::uint8_t v, std::uint16_t k, std::uint8_t key) {
  const std::int64_t blended =
      (static_cast<std::int64_t>(v) - k) * (key * 32897LL) + k * 8388735LL;
  return clamp_byte(static_cast<std::int32_t>(blended >> 23));
}

}  // namespace

const YCbCrTables& ycbcr_tables() {
  static YCbCrTables tables;
  static std::once_flag once;
  std::call_once(once, [] { build(tables); });
  return tables;
}

YCbCr rgb_to_ycbcr(const YCbCrTables& t, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  const std::int32_t y = ((t.yrp[red] + t.ygp[green] + t.ybp[blue] + 4096) >> 13) + 16;
  return {static_cast<std::uint8_t>(std::clamp(y, 16, 235)),
          chroma(t.cbb[blue] - t.cbr[red] - t.cbg[green]),
          chroma(t.crr[red] - t.crg[green] - t.crb[blue])};
}

void rgb_to_yuv422_row(std::uint8_t* destination, bool destinationKey, const std::uint8_t* source,
                       bool sourceKey, long count) {
  const YCbCrTables& t = ycbcr_tables();
  const int step = sourceKey ? 4 : 3;
  auto key_of = [&](const std::uint8_t* pixel) -> std::uint8_t {
    return sourceKey ? pixel[3] : 255;
  };
  long i = 0;
  for (; i + 1 < count; i += 2) {
    const std::uint8_t* first = source + i * step;
    const std::uint8_t* second = first + step;
    const YCbCr a = rgb_to_ycbcr(t, first[0], first[1], first[2]);
    const YCbCr b = rgb_to_ycbcr(t, second[0], second[1], second[2]);
    *destination++ = a.cb;
    *destination++ = a.y;
    if (destinationKey) *destination++ = key_of(first);
    *destination++ = a.cr;
    *destination++ = b.y;
    if (destinationKey) *destination++ = key_of(second);
  }
  if (i < count) {
    const std::uint8_t* last = source + i * step;
    const YCbCr a = rgb_to_ycbcr(t, last[0], last[1], last[2]);
    *destination++ = a.cb;
    *destination++ = a.y;
    if (destinationKey) *destination++ = key_of(last);
  }
}

void yuv422_to_rgb_row(std::uint8_t* destination, bool destinationKey, const std::uint8_t* source,
                       bool sourceKey, long count, const ColourValue::Colour* composeOver) {
  const YCbCrTables& t = ycbcr_tables();
  const int half = sourceKey ? 3 : 2;  // bytes of one pixel's half of a pair
  const int pair = 2 * half;
  const std::uint16_t over[3] = {composeOver != nullptr ? composeOver->blue : std::uint16_t{0},
                                 composeOver != nullptr ? composeOver->green : std::uint16_t{0},
                                 composeOver != nullptr ? composeOver->red : std::uint16_t{0}};
  auto put = [&](int y, int cb, int cr, std::uint8_t key) {
    const Bgr c = ycbcr_to_bgr(t, y, cb, cr);
    std::uint8_t bytes[3] = {c.blue, c.green, c.red};
    if (sourceKey && !destinationKey && composeOver != nullptr)
      for (int k = 0; k < 3; ++k) bytes[k] = compose(bytes[k], over[k], key);
    *destination++ = bytes[0];
    *destination++ = bytes[1];
    *destination++ = bytes[2];
    if (destinationKey) *destination++ = key;
  };
  const long pairs = count / 2;
  int lastCr = 128;
  for (long p = 0; p < pairs; ++p) {
    const std::uint8_t* s = source + p * pair;
    const int cb = s[0], y0 = s[1], cr = s[half], y1 = s[half + 1];
    const std::uint8_t k0 = sourceKey ? s[2] : 255, k1 = sourceKey ? s[half + 2] : 255;
    put(y0, cb, cr, k0);
    // The second pixel sits between this pair's chroma and the next one's.
    int cb1 = cb, cr1 = cr;
    if (p + 1 < pairs) {
      cb1 = (cb + s[pair]) >> 1;
      cr1 = (cr + s[pair + half]) >> 1;
    } else if (count % 2 != 0) {
      cb1 = (cb + s[pair]) >> 1;  // the single last pixel carries a Cb only
    }
    put(y1, cb1, cr1, k1);
    lastCr = cr;
  }
  if (count % 2 != 0) {
    // A row of odd length ends in Cb, Y, [K]: its red difference is that of the pair before.
    const std::uint8_t* s = source + pairs * pair;
    put(s[1], s[0], lastCr, sourceKey ? s[2] : 255);
  }
}

void rgb32_to_ycbcr_row(const std::uint8_t* source, std::uint8_t* destination, long count) {
  const YCbCrTables& t = ycbcr_tables();
  for (long i = 0; i < count; ++i, source += 4, destination += 4) {
    const YCbCr c = rgb_to_ycbcr(t, source[0], source[1], source[2]);
    destination[0] = c.y;
    destination[1] = c.cb;
    destination[2] = c.cr;
    destination[3] = 0;
  }
}

}  // namespace pixvert
