#include "gdi/blit.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace norv::gdi {
namespace {

// The largest snapshot a thread keeps between blits within one surface (a full-screen window's
// picture at 32 bits fits).
constexpr std::size_t kLargestKeptSnapshot = std::size_t{16} << 20;

std::uint8_t rop_index(DWORD rop) { return static_cast<std::uint8_t>((rop >> 16) & 0xFF); }

bool same_format(const PixelFormat& a, const PixelFormat& b) {
  if (a.bits_per_pixel != b.bits_per_pixel) return false;
  if (b.simulated && a.simulated != b.simulated) return false;  // the screen reduces colours
  if (a.indexed()) {
    if (a.colours == b.colours) return true;
    if (!a.colours || !b.colours || a.colours->entries.size() != b.colours->entries.size()) return false;
    return std::memcmp(a.colours->entries.data(), b.colours->entries.data(),
                       a.colours->entries.size() * sizeof(RGBQUAD)) == 0;
  }
  if (a.bits_per_pixel == 24) return true;
  return a.red_mask == b.red_mask && a.green_mask == b.green_mask && a.blue_mask == b.blue_mask;
}

// Widens `count` 3-byte pixels to 4-byte pixels with a zero top byte. Four pixels are three
// little-endian words in and four out, so the row moves a word at a time and never reads past
// its last pixel.
void widen_rgb24_row_words(const BYTE* in, BYTE* to, int count) {
  int k = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; k + 4 <= count; k += 4, in += 12, to += 16) {
      std::uint32_t w[3];
      std::memcpy(w, in, sizeof w);
      const std::uint32_t out[4] = {w[0] & 0xFFFFFFu, (w[0] >> 24) | ((w[1] & 0xFFFFu) << 8),
                                    (w[1] >> 16) | ((w[2] & 0xFFu) << 16), w[2] >> 8};
      std::memcpy(to, out, sizeof out);
    }
  }
  for (; k < count; ++k, in += 3, to += 4) {
    to[0] = in[0];
    to[1] = in[1];
    to[2] = in[2];
    to[3] = 0;
  }
}

#if defined(__x86_64__)
// The same with one byte shuffle for four pixels: each 16-byte read ends inside the row (it
// stops while six pixels remain), and the words finish the row.
__attribute__((target("ssse3"))) void widen_rgb24_row_shuffled(const BYTE* in, BYTE* to, int count) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  int k = 0;
  for (; k + 6 <= count; k += 4, in += 12, to += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), spread));
  widen_rgb24_row_words(in, to, count - k);
}
#endif

void widen_rgb24_row(const BYTE* in, BYTE* to, int count) {
#if defined(__x86_64__)
  static const bool shuffles = __builtin_cpu_supports("ssse3");
  if (shuffles) {
    widen_rgb24_row_shuffled(in, to, count);
    return;
  }
#endif
  widen_rgb24_row_words(in, to, count);
}

// Source index for destination offset i of n when n destination pixels cover m source pixels.
inline int map_index(int i, int n, int m) {
  return static_cast<int>(static_cast<std::int64_t>(i) * m / n);
}

}  // namespace

bool rop_uses_source(DWORD rop) {
  std::uint8_t i = rop_index(rop);
  return ((i >> 2) ^ i) & 0x33;
}

bool rop_uses_pattern(DWORD rop) {
  std::uint8_t i = rop_index(rop);
  return ((i >> 4) ^ i) & 0x0F;
}

PixelConverter::PixelConverter(const BlitSource& source, const PixelFormat& dst,
                               bool dst_mono_device, const DeviceContext& dst_dc)
    : src_(*source.pixels.format), dst_(dst), match_(dst) {
  const bool src_mono = src_.bits_per_pixel == 1;
  if (dst_mono_device && !src_mono) {
    mono_background_ = rgb_to_pixel(src_, source.background);
    return;
  }
  if (src_.indexed()) {
    std::size_t n = std::size_t{1} << src_.bits_per_pixel;
    for (std::size_t i = 0; i < n; ++i) {
      COLORREF c;
      if (src_mono && source.mono_takes_dc_colours && !(dst.bits_per_pixel == 1)) {
        c = dst_dc.resolve(i ? dst_dc.state.bk_colour : dst_dc.state.text_colour);
      } else {
        c = pixel_to_rgb(src_, static_cast<std::uint32_t>(i));
      }
      colours_.push_back(c);
      lut_.push_back(dst_mono_device && src_mono ? static_cast<std::uint32_t>(i) : match_(c));
    }
    return;
  }
  identity_ = same_format(src_, dst_);
}

std::uint32_t PixelConverter::operator()(std::uint32_t v) {
  if (identity_) return v;
  if (mono_background_) return v == *mono_background_ ? 1 : 0;
  if (!lut_.empty()) return v < lut_.size() ? lut_[v] : 0;
  return match_(pixel_to_rgb(src_, v));
}

COLORREF PixelConverter::colour_of(std::uint32_t v) const {
  if (!colours_.empty()) return v < colours_.size() ? colours_[v] : 0;
  return pixel_to_rgb(src_, v);
}

BlitSource source_of(DeviceContext& dc) {
  BlitSource s;
  Surface surface = dc.surface();
  surface.wrote_nothing();
  s.pixels = surface.pixels;
  s.origin = surface.origin;
  s.readable = surface.visible.bounds();
  s.hold = surface.hold;
  s.background = dc.resolve(dc.state.bk_colour);
  s.mono_takes_dc_colours = dc.is_memory() && dc.state.bitmap && !dc.state.bitmap->dib_section &&
                            dc.state.bitmap->format.bits_per_pixel == 1;
  return s;
}

bool blit(DeviceContext& dst, int x, int y, int width, int height, const BlitSource* source,
          int sx, int sy, int sw, int sh, DWORD rop) {
  Painter painter(dst);
  if (!painter.ready()) return true;
  if (width == 0 || height == 0) return true;
  const bool use_source = rop_uses_source(rop);
  if (use_source && (!source || !source->pixels.valid() || sw == 0 || sh == 0)) return false;
  const std::uint8_t code = rop_index(rop);
  const PixelBuffer& out = painter.pixels();
  const PixelFormat& dst_format = painter.format();
  const bool dst_mono_device = dst.is_memory() && dst.state.bitmap && !dst.state.bitmap->dib_section &&
                               dst_format.bits_per_pixel == 1;
  BrushPaint brush;
  if (rop_uses_pattern(rop)) brush = BrushPaint(dst, dst.state.brush.get(), dst_format);
  // Raster operations keep the byte above a 32-bit colour; a source copy writes whole pixels.
  const std::uint32_t keep = dst_format.bits_per_pixel == 32 && code != 0xCC ? ~colour_bits(dst_format) : 0;
  if (rop_uses_pattern(rop) && brush.is_null() && code == 0xF0) return true;  // null brush
  // A blit within one surface reads from a snapshot so that overlapping moves stay intact. The
  // thread keeps the snapshot's memory for its next such blit (a scroll moves a window's picture
  // step after step), so that each does not fault in fresh pages; a very large one is let go.
  BlitSource snapshot;
  thread_local std::vector<BYTE> snapshot_bits;
  struct LetGoOfLarge {
    ~LetGoOfLarge() {
      if (snapshot_bits.capacity() > kLargestKeptSnapshot) std::vector<BYTE>().swap(snapshot_bits);
    }
  } let_go;
  if (use_source && source->pixels.bits == out.bits) {
    const PixelBuffer& in = source->pixels;
    snapshot_bits.assign(in.bits, in.bits + static_cast<std::ptrdiff_t>(in.stride) * in.height);
    snapshot = *source;
    snapshot.pixels.bits = snapshot_bits.data();
    source = &snapshot;
  }

  // Normalise mirroring: a negative extent on one side only flips the copy.
  bool flip_x = false, flip_y = false;
  if (width < 0) { x += width; width = -width; flip_x = !flip_x; }
  if (height < 0) { y += height; height = -height; flip_y = !flip_y; }
  if (use_source) {
    if (sw < 0) { sx += sw; sw = -sw; flip_x = !flip_x; }
    if (sh < 0) { sy += sh; sh = -sh; flip_y = !flip_y; }
  }
  // Every write below lies in the destination rectangle and the clip.
  const auto end = [](int from, int extent) {
    return static_cast<LONG>(std::min<long long>(static_cast<long long>(from) + extent, INT_MAX));
  };
  painter.wrote_within(RECT{x, y, end(x, width), end(y, height)});
  painter.wrote_within(painter.reach());
  const bool stretched = use_source && (sw != width || sh != height);
  std::optional<PixelConverter> convert;
  if (use_source) convert.emplace(*source, dst_format, dst_mono_device, dst);
  const int mode = dst.state.stretch_mode;
  const RECT readable = use_source ? source->readable : RECT{};

  // Source sample for destination offset (i, j); false when it falls outside the source.
  auto sample = [&](int i, int j, std::uint32_t& value) {
    int di = flip_x ? width - 1 - i : i;
    int dj = flip_y ? height - 1 - j : j;
    int u0 = sx + (stretched ? map_index(di, width, sw) : di);
    int v0 = sy + (stretched ? map_index(dj, height, sh) : dj);
    if (u0 < readable.left || u0 >= readable.right || v0 < readable.top || v0 >= readable.bottom)
      return false;
    const PixelBuffer& in = source->pixels;
    if (!stretched || (sw <= width && sh <= height) || mode == COLORONCOLOR) {
      value = (*convert)(in.get(u0 + source->origin.x, v0 + source->origin.y));
      return true;
    }
    // Shrinking: every source pixel that lands on this destination pixel takes part.
    int u1 = std::max(u0 + 1, sx + map_index(di + 1, width, sw));
    int v1 = std::max(v0 + 1, sy + map_index(dj + 1, height, sh));
    u1 = std::min<int>(u1, readable.right);
    v1 = std::min<int>(v1, readable.bottom);
    if (mode == HALFTONE) {
      std::uint64_t r = 0, g = 0, b = 0, n = 0;
      for (int v = v0; v < v1; ++v) {
        for (int u = u0; u < u1; ++u) {
          COLORREF c = convert->colour_of(in.get(u + source->origin.x, v + source->origin.y));
          r += GetRValue(c); g += GetGValue(c); b += GetBValue(c); ++n;
        }
      }
      value = rgb_to_pixel(dst_format, RGB(static_cast<BYTE>((r + n / 2) / n), static_cast<BYTE>((g + n / 2) / n),
                                           static_cast<BYTE>((b + n / 2) / n)));
      return true;
    }
    bool first = true;
    for (int v = v0; v < v1; ++v) {
      for (int u = u0; u < u1; ++u) {
        std::uint32_t p = (*convert)(in.get(u + source->origin.x, v + source->origin.y));
        if (first) value = p;
        else value = mode == BLACKONWHITE ? (value & p) : (value | p);
        first = false;
      }
    }
    return true;
  };

  // Destination pixels from offset i on that take the same source column: a run, so that an
  // enlarged copy fills each run at once.
  auto run_length = [&](int i) -> int {
    if (!stretched || sw >= width) return 1;
    const long long di = flip_x ? width - 1 - i : i;
    const long long u = map_index(static_cast<int>(di), width, sw);
    if (flip_x) return static_cast<int>(di - (u * width + sw - 1) / sw + 1);
    return static_cast<int>(((u + 1) * width + sw - 1) / sw - di);
  };
  const POINT origin = painter.origin();
  const bool plain_copy = use_source && code == 0xCC && !stretched && !flip_x && !flip_y &&
                          convert->identity() && dst_format.bits_per_pixel >= 8;
  // 24-bit pictures onto standard 32-bit surfaces, the most common DIB drawing.
  const bool widen_24 = use_source && code == 0xCC && !stretched && !flip_x && !flip_y &&
                        source->pixels.format->bits_per_pixel == 24 && dst_format.bits_per_pixel == 32 &&
                        dst_format.red_mask == 0xFF0000 && dst_format.green_mask == 0xFF00 &&
                        dst_format.blue_mask == 0xFF && !dst_format.simulated;
  // Only the rows the clip reaches are walked.
  const RECT reach = painter.reach();
  const int first_row = static_cast<int>(std::clamp<long long>(static_cast<long long>(reach.top) - y, 0, height));
  const int end_row = static_cast<int>(std::clamp<long long>(static_cast<long long>(reach.bottom) - y, 0, height));
  for (int j = first_row; j < end_row && !painter.spent(); ++j) {
    const int dy = y + j;
    painter.clipped(dy, x, x + width, [&](int by, int a, int b) {
      BYTE* row = out.row(by);
      if (plain_copy || widen_24) {
        // Whole rows: copy (same format) or widen the readable part of the source row.
        int v = sy + j;
        if (v < readable.top || v >= readable.bottom) return;
        int da = a - origin.x, db = b - origin.x;  // device columns
        int ua = std::max<int>(sx + (da - x), readable.left);
        int ub = std::min<int>(sx + (db - x), readable.right);
        if (ua >= ub) return;
        if (widen_24) {
          const BYTE* in = source->pixels.row(v + source->origin.y) + static_cast<std::ptrdiff_t>(ua + source->origin.x) * 3;
          BYTE* to = row + static_cast<std::ptrdiff_t>(ua - sx + x + origin.x) * 4;
          widen_rgb24_row(in, to, ub - ua);
          return;
        }
        int bytes = dst_format.bits_per_pixel / 8;
        const BYTE* src_row = source->pixels.row(v + source->origin.y);
        std::memmove(row + static_cast<std::ptrdiff_t>(ua - sx + x + origin.x) * bytes,
                     src_row + static_cast<std::ptrdiff_t>(ua + source->origin.x) * bytes,
                     static_cast<std::size_t>(ub - ua) * bytes);
        return;
      }
      if (use_source && code == 0xCC) {
        for (int bx = a; bx < b;) {
          const int i = bx - origin.x - x;
          const int n = std::min(run_length(i), b - bx);
          std::uint32_t s = 0;
          if (sample(i, j, s)) out.fill_span(by, bx, bx + n, s);
          bx += n;
        }
        return;
      }
      for (int bx = a; bx < b; ++bx) {
        const int i = bx - origin.x - x;
        std::uint32_t s = 0, p = 0;
        if (use_source && !sample(i, j, s)) continue;
        if (!brush.is_null() && !brush.at(bx - origin.x, dy, p)) {
          if (code == 0xF0) continue;  // hatch gaps of a transparent background
        }
        std::uint32_t d = out.get_in_row(row, bx);
        std::uint32_t r;
        switch (code) {
          case 0xCC: r = s; break;
          case 0xF0: r = p; break;
          default: r = apply_rop3(code, p, s, d);
        }
        out.put_in_row(row, bx, (r & ~keep) | (d & keep));
      }
    });
  }
  return true;
}

}  // namespace norv::gdi

using namespace norv::gdi;

namespace {

// Logical rectangle of a blit in device coordinates, keeping the sign of the extents.
void to_device(const DeviceContext& dc, int& x, int& y, int& w, int& h) {
  POINT a = dc.to_device(POINT{x, y});
  POINT b = dc.to_device(POINT{x + w, y + h});
  x = a.x;
  y = a.y;
  w = b.x - a.x;
  h = b.y - a.y;
}

}  // namespace

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw,
                int sh, DWORD rop) {
  auto out = dc_get(dst);
  if (!out) return FALSE;
  to_device(*out, x, y, width, height);
  if (!rop_uses_source(rop)) return blit(*out, x, y, width, height, nullptr, 0, 0, 0, 0, rop) ? TRUE : FALSE;
  auto in = dc_get(src);
  if (!in) return FALSE;
  to_device(*in, sx, sy, sw, sh);
  BlitSource source = source_of(*in);
  return blit(*out, x, y, width, height, &source, sx, sy, sw, sh, rop) ? TRUE : FALSE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
  auto out = dc_get(dst);
  if (!out) return FALSE;
  if (!rop_uses_source(rop)) {
    to_device(*out, x, y, width, height);
    return blit(*out, x, y, width, height, nullptr, 0, 0, 0, 0, rop) ? TRUE : FALSE;
  }
  auto in = dc_get(src);
  if (!in) return FALSE;
  // The source keeps the destination's logical extent, measured in its own mapping.
  int sw = width, sh = height;
  to_device(*out, x, y, width, height);
  to_device(*in, sx, sy, sw, sh);
  BlitSource source = source_of(*in);
  return blit(*out, x, y, width, height, &source, sx, sy, sw, sh, rop) ? TRUE : FALSE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  if (rop_uses_source(rop)) return FALSE;
  return BitBlt(dc, x, y, width, height, nullptr, 0, 0, rop);
}
