#include "zxr/kernels/fill.h"

#include <algorithm>
#include <cstring>

namespace zxr {

void fill_24(Plane<Px24> area, Px24 colour) {
  if (area.empty()) return;
  // A three-byte pattern does not vectorise pixel by pixel: the first row is built by doubling
  // and every other row copied from it, which runs at copying speed.
  const std::span<Px24> first = area.row(0);
  first[0] = colour;
  for (std::size_t done = 1; done < first.size();) {
    const std::size_t n = std::min(done, first.size() - done);
    std::memcpy(first.data() + done, first.data(), n * sizeof(Px24));
    done += n;
  }
  for (int y = 1; y < area.height; ++y) std::memmove(area.row(y).data(), first.data(), first.size_bytes());
}

void fill_32(Plane<Px32> area, std::uint32_t value) {
  if (area.empty()) return;
  const Px32 px{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  for (int y = 0; y < area.height; ++y) std::ranges::fill(area.row(y), px);
}

void blend_fill_24(const BlendTable& t, Plane<Px24> area, Px24 colour, std::uint8_t alpha, BlendFillRule rule) {
  if (area.empty() || (alpha == 0 && !rule.wideGroups)) return;
  const unsigned a = alpha;
  const auto premultiply = [&](std::uint8_t c) {
    return rule.roundedColour ? t.at(255 - a, c) : static_cast<std::uint8_t>(c * a / 255);
  };
  const Px24 pre{premultiply(colour.b), premultiply(colour.g), premultiply(colour.r)};
  // Exactly blended pixels take the same value wherever they lie in their row, so a fill drawn
  // in pieces (a translucent sprite cut around what covers it) equals the same fill drawn whole.
  const std::uint8_t* scale = t.row(a);
  const auto exact = [&](std::uint8_t c, std::uint8_t p) { return static_cast<std::uint8_t>(scale[c] + p); };
  const auto wide = [&](std::uint8_t c, std::uint8_t p) {
    return static_cast<std::uint8_t>(std::min(255u, ((c * (255 - a)) >> 8) + p));
  };
  const std::size_t exactPixels = rule.wideGroups ? static_cast<std::size_t>(area.width) % 8 : static_cast<std::size_t>(area.width);
  for (int y = 0; y < area.height; ++y) {
    const auto row = area.row(y);
    for (std::size_t i = 0; i < row.size(); ++i) {
      Px24& d = row[i];
      d = i < exactPixels ? Px24{exact(d.b, pre.b), exact(d.g, pre.g), exact(d.r, pre.r)}
                          : Px24{wide(d.b, pre.b), wide(d.g, pre.g), wide(d.r, pre.r)};
    }
  }
}

namespace {

void put(std::uint8_t* p, Px24 colour) { std::memcpy(p, &colour, 3); }

}  // namespace

void draw_line_24(std::uint8_t* bits, std::ptrdiff_t stride, int x0, int y0, int x1, int y1, Px24 colour) {
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (x1 == x0 || y1 == y0) return;
  const std::int64_t dx = static_cast<std::int64_t>(x1) - x0;
  const std::int64_t dy = y1 > y0 ? static_cast<std::int64_t>(y1) - y0 : static_cast<std::int64_t>(y0) - y1;
  const std::ptrdiff_t vertical = y1 > y0 ? stride : -stride;
  std::uint8_t* p = bits + static_cast<std::ptrdiff_t>(y0) * stride + static_cast<std::ptrdiff_t>(x0) * 3;
  // The long axis advances one pixel per written pixel, the short one when the accumulator
  // passes 65536.
  const bool flat = dx > dy;
  const std::int64_t along = flat ? dx : dy, across = flat ? dy : dx;
  const std::ptrdiff_t step = flat ? 3 : vertical, turn = flat ? vertical : 3;
  // The count bound only matters where a very long line's increment rounds down to 0 (a run
  // would never end); ordinary lines stop well before it.
  line_runs(p, step, turn, across * 65536 / along, across, 0, along + across,
            [colour](std::uint8_t* at) { put(at, colour); });
}

void highlight_frame_24(std::uint8_t* bits, std::ptrdiff_t stride, int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  const auto at = [&](int x, int y) {
    return bits + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 3;
  };
  const Px24 green{0, 255, 0}, cyan{255, 255, 0};
  const auto mark_pair = [&](std::uint8_t* decider, std::uint8_t* other) {
    const Px24 c = decider[1] == 255 ? cyan : green;
    put(decider, c);
    put(other, c);
  };
  for (int x = left; x < right; ++x) mark_pair(at(x, top), at(x, bottom - 1));
  for (int y = top; y < bottom; ++y) mark_pair(at(left, y), at(right - 1, y));
}

}  // namespace zxr
