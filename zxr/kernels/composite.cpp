/*
 * Composites one row of pixels onto another, weighted by source alpha or by a mask. Each operation
 * hands its rules to one shared walk, which skips groups of four whose levels are all 0 and takes
 * a shortcut for groups all at 255. The destination's length sets the pixel count, so the source
 * or mask must be at least as long.
 */
#include "zxr/kernels/composite.h"

#include <cstring>

namespace zxr {

namespace {

// The shared row walk. `level(i)` is pixel i's alpha or mask byte; `blend(i)` applies the
// per-pixel rule; `opaque(i)` writes a pixel of a group whose four levels are all 255.
template <class Level, class Blend, class Opaque>
void walk_row(std::size_t n, Level&& level, Blend&& blend, Opaque&& opaque) {
  // One and then two leading pixels are blended singly until a multiple of 4 remains: n = 7 blends
  // 0, then 1 and 2, and takes 3 to 6 as a group.
  std::size_t i = 0;
  if (n & 1) blend(i++);
  if ((n & 3) >= 2) {
    blend(i++);
    blend(i++);
  }
  for (; i < n; i += 4) {
    const unsigned l0 = level(i), l1 = level(i + 1), l2 = level(i + 2), l3 = level(i + 3);
    if ((l0 | l1 | l2 | l3) == 0) continue;
    if ((l0 & l1 & l2 & l3) == 255) {
      for (std::size_t k = i; k < i + 4; ++k) opaque(k);
      continue;
    }
    // Levels of 0 and 255 also arrive here in mixed groups, so each blend rule has to cope with
    // both extremes.
    for (std::size_t k = i; k < i + 4; ++k) blend(k);
  }
}

// The sum wraps instead of clamping (200 + 100 gives 44), so the table value and the source
// channel must together stay within 255.
inline std::uint8_t add(std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a + b); }

}  // namespace

void alpha_blit_row(const BlendTable& t, std::span<const Px32> src, std::span<Px24> dst) {
  walk_row(
      dst.size(), [&](std::size_t i) { return src[i].a; },
      [&](std::size_t i) {
        const Px32 s = src[i];
        // Agrees with the skipped groups: alpha 0 leaves the destination alone even when the
        // colour bytes are not zero.
        if (s.a == 0) return;
        const std::uint8_t* row = t.row(s.a);
        Px24& d = dst[i];
        d = {add(row[d.b], s.b), add(row[d.g], s.g), add(row[d.r], s.r)};
      },
      [&](std::size_t i) { dst[i] = {src[i].b, src[i].g, src[i].r}; });
}

void blit_alpha_32_to_32_row(const BlendTable& t, std::span<const Px32> src, std::span<Px32> dst) {
  walk_row(
      dst.size(), [&](std::size_t i) { return src[i].a; },
      [&](std::size_t i) {
        const Px32 s = src[i];
        const std::uint8_t* row = t.row(s.a);
        Px32& d = dst[i];
        // Alpha is looked up by its complement and complemented back, whereas the colours are
        // looked up directly and have the source added.
        d = {static_cast<std::uint8_t>(255 - row[255 - d.a]), add(row[d.b], s.b), add(row[d.g], s.g),
             add(row[d.r], s.r)};
      },
      [&](std::size_t i) { dst[i] = src[i]; });
}

void merge_max_alpha_row(std::span<const Px32> src, std::span<Px32> dst) {
  walk_row(
      dst.size(), [&](std::size_t i) { return src[i].a; },
      [&](std::size_t i) {
        if (src[i].a > dst[i].a) dst[i] = src[i];
      },
      [&](std::size_t i) { dst[i] = src[i]; });
}

void darken_by_mask_row(const BlendTable& t, std::span<const Px8> mask, std::span<Px24> dst) {
  walk_row(
      dst.size(), [&](std::size_t i) { return mask[i].v; },
      [&](std::size_t i) {
        const std::uint8_t* row = t.row(mask[i].v);
        Px24& d = dst[i];
        d = {row[d.b], row[d.g], row[d.r]};
      },
      [&](std::size_t i) { dst[i] = {0, 0, 0}; });
}

// `colours` holds 256 entries of 4 bytes, indexed by mask level; bytes 0 to 2 are added to blue,
// green and red, and the fourth is not read.
void blend_colour_by_mask_row(const BlendTable& t, std::span<const Px8> mask, const std::uint8_t* colours,
                              std::span<Px24> dst) {
  walk_row(
      dst.size(), [&](std::size_t i) { return mask[i].v; },
      [&](std::size_t i) {
        const unsigned m = mask[i].v;
        const std::uint8_t* row = t.row(m);
        const std::uint8_t* c = colours + 4 * m;
        Px24& d = dst[i];
        d = {add(row[d.b], c[0]), add(row[d.g], c[1]), add(row[d.r], c[2])};
      },
      [&](std::size_t i) {
        const std::uint8_t* c = colours + 4 * 255;
        dst[i] = {c[0], c[1], c[2]};
      });
}

}  // namespace zxr
