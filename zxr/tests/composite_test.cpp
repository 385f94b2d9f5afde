// Compositing kernels against per-pixel references computed from the formulas, in guarded
// buffers, plus the blend table's defining values.
#include <gtest/gtest.h>

#include <cstdint>

#include "zxr/kernels/composite.h"
#include "picture.h"
#include "reference.h"

namespace zxr {
namespace {

using test::Picture;
using test::scale_by_alpha;

// The blend table is built once for the suite and shared by its tests, which reach it through a
// const reference, so no test can alter it for the next.
class Composite : public ::testing::Test {
 protected:
  // release() hands the table over to the static raw pointer, which is why TearDownTestSuite has
  // to delete it.
  static void SetUpTestSuite() { table_ = BlendTable::create().release(); }
  static void TearDownTestSuite() { delete table_; }
  static const BlendTable& table() { return *table_; }

  // Runs `kernel` over source and destination pictures of every test size and compares with
  // `reference(src pixels of a row, dst pixels of a row)` applied row by row.
  template <class S, class D, class Fill, class Kernel, class Reference>
  void check(Fill&& fill, Kernel&& kernel, Reference&& reference) {
    // The fixed seed gives the same generator sequence in each run, so a failure can be repeated.
    std::mt19937 rng(11);
    for (int width : test::test_widths(rng)) {
      for (int height : {1, 2}) {
        for (int padding : {0, 7}) {
          SCOPED_TRACE(::testing::Message() << width << "x" << height << " padding " << padding);
          Picture<S> src(width, height, padding);
          // One more unit of padding than the source gives the two pictures different row spacing,
          // 0 against 1 or 7 against 8, so a mix-up of their strides would show.
          Picture<D> dst(width, height, padding + 1);
          fill(src, rng);
          dst.randomize(rng);
          // The expected result starts as a copy of the destination, taken after the random fill
          // and before the kernel runs, because the references blend in place just as the kernels
          // do.
          std::vector<D> expected = dst.pixels();
          const std::vector<S> in = src.pixels();
          for (int y = 0; y < height; ++y) {
            // The copied pixels lie packed, with rows exactly one width apart and none of the
            // padding that the pictures have.
            const std::size_t at = static_cast<std::size_t>(y) * width;
            reference(std::span<const S>(in.data() + at, width), std::span<D>(expected.data() + at, width));
          }
          for (int y = 0; y < height; ++y) kernel(src.cplane().row(y), dst.plane().row(y));
          // A test width of 0 is passed as 1, so the comparison never receives a row length of
          // zero.
          EXPECT_TRUE(test::same_pixels(dst.pixels(), expected, std::max(width, 1)));
        }
      }
    }
  }

  static inline BlendTable* table_ = nullptr;
};

// The formulas add the source colour to the scaled destination, which fits in a byte when the
// colour is at most alpha: the scaled part is at most 255 - alpha, so the sum stays within 255.
auto premultiplied = [](auto& picture, std::mt19937& rng) { picture.premultiplied(rng); };
// Colours may exceed alpha here. That suits a kernel that copies or keeps whole pixels and does no
// arithmetic on them.
auto random_bytes = [](auto& picture, std::mt19937& rng) { picture.randomize(rng); };
// Masks with runs of 0 and 255 so that whole groups are skipped or filled.
auto mask_runs = [](Picture<Px8>& picture, std::mt19937& rng) {
  std::vector<Px8> pixels = picture.pixels();
  for (std::size_t i = 0; i < pixels.size();) {
    // Kind 0 gives a run of 0, kind 1 a run of 255, and kind 2 draws a new value for each pixel.
    const unsigned kind = rng() % 3;
    // Runs are 1 to 9 pixels long and are cut off at the end of the picture. This loop advances i,
    // which is why the outer one has no step of its own; it still ends, as each run covers at
    // least one pixel.
    for (std::size_t k = 1 + rng() % 9; k > 0 && i < pixels.size(); --k, ++i) {
      pixels[i].v = std::uint8_t(kind == 0 ? 0 : kind == 1 ? 255 : rng());
    }
  }
  picture.assign(pixels);
};

// Compares all 65536 pairs of alpha and value with the reference, then checks the edges apart from
// it: alpha 0 keeps the value, alpha 255 gives 0, and value 255 gives 255 - alpha.
TEST_F(Composite, BlendTableValues) {
  for (unsigned a = 0; a < 256; ++a) {
    // ASSERT leaves the test at the first wrong entry, so a broken table does not print thousands
    // of failures.
    for (unsigned v = 0; v < 256; ++v) ASSERT_EQ(table().at(a, v), scale_by_alpha(a, v)) << a << " " << v;
  }
  for (unsigned v = 0; v < 256; ++v) {
    EXPECT_EQ(table().at(0, v), v);
    EXPECT_EQ(table().at(255, v), 0);
    EXPECT_EQ(table().at(v, 255), 255 - v);
  }
  // 200 * 127 / 255 is about 99.6, so 100 shows that the table rounds to the nearest value and
  // does not cut off.
  EXPECT_EQ(table().at(128, 200), 100);
  // A multiple of 65536 has its low 16 bits clear, which is just the room that an 8-bit alpha and
  // an 8-bit value take together.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table().data()) % 65536, 0u);
}

// Each destination channel is scaled by the source alpha and the source channel is then added. The
// source is already premultiplied and is not scaled again.
TEST_F(Composite, AlphaBlitOverTwentyFourBits) {
  check<Px32, Px24>(
      premultiplied, [](auto s, auto d) { alpha_blit_row(table(), s, d); },
      [](std::span<const Px32> s, std::span<Px24> d) {
        for (std::size_t i = 0; i < d.size(); ++i) {
          const unsigned a = s[i].a;
          d[i] = {std::uint8_t(scale_by_alpha(a, d[i].b) + s[i].b), std::uint8_t(scale_by_alpha(a, d[i].g) + s[i].g),
                  std::uint8_t(scale_by_alpha(a, d[i].r) + s[i].r)};
        }
      });
  // Worked by hand: alpha 128 takes 200 down to 100 in each channel, and the source adds 64 to
  // blue alone, which gives 164, 100, 100. Px32 lists alpha first, then blue, green, red.
  Px24 d{200, 200, 200};
  alpha_blit_row(table(), std::span<const Px32>(std::array{Px32{128, 64, 0, 0}}), std::span<Px24>(&d, 1));
  EXPECT_EQ(d, (Px24{164, 100, 100}));
}

TEST_F(Composite, BlitAlphaOverThirtyTwoBits) {
  check<Px32, Px32>(
      premultiplied, [](auto s, auto d) { blit_alpha_32_to_32_row(table(), s, d); },
      [](std::span<const Px32> s, std::span<Px32> d) {
        for (std::size_t i = 0; i < d.size(); ++i) {
          const unsigned a = s[i].a;
          // Alpha is combined through its complement: what stays transparent is the destination's
          // transparency scaled by the source alpha. The colours follow the same rule as over 24
          // bits.
          d[i] = {std::uint8_t(255 - scale_by_alpha(a, 255 - d[i].a)), std::uint8_t(scale_by_alpha(a, d[i].b) + s[i].b),
                  std::uint8_t(scale_by_alpha(a, d[i].g) + s[i].g), std::uint8_t(scale_by_alpha(a, d[i].r) + s[i].r)};
        }
      });
  // Half over half: 255 - 128 = 127 is scaled by alpha 128 to 63, and 255 - 63 = 192.
  Px32 d{128, 0, 0, 0};
  blit_alpha_32_to_32_row(table(), std::span<const Px32>(std::array{Px32{128, 0, 0, 0}}), std::span<Px32>(&d, 1));
  EXPECT_EQ(d.a, 192);
}

TEST_F(Composite, MergeMaxAlphaCopiesOpaqueGroupsWhole) {
  check<Px32, Px32>(
      random_bytes, [](auto s, auto d) { merge_max_alpha_row(s, d); },
      [](std::span<const Px32> s, std::span<Px32> d) {
        // Single and paired pixels first, then groups of four; a group of four opaque source
        // pixels replaces the destination even where it is opaque too.
        const std::size_t n = d.size();
        // Leaves a multiple of four pixels for the groups. A width of 7 takes 1 + 2 = 3 pixels
        // first and then one group at 3 to 6; a width of 5 takes 1 and has its group at 1 to 4.
        const std::size_t groupsFrom = (n & 1) + ((n & 3) >= 2 ? 2 : 0);
        for (std::size_t i = 0; i < n; ++i) {
          // The first pixel of the group that holds i; with groups starting at 3, pixel 5 gives 3.
          const std::size_t g = i < groupsFrom ? i : groupsFrom + (i - groupsFrom) / 4 * 4;
          // The test on i comes first, so g + 1 to g + 3 are read just for pixels inside a full
          // group and never past the end of the row.
          const bool opaqueGroup = i >= groupsFrom && s[g].a == 255 && s[g + 1].a == 255 && s[g + 2].a == 255 &&
                                   s[g + 3].a == 255;
          // The comparison is strict, so at equal alpha the destination stays. That is why the
          // group rule matters: an opaque source over an opaque destination is copied inside an
          // opaque group and left out elsewhere.
          if (opaqueGroup || s[i].a > d[i].a) d[i] = s[i];
        }
      });
}

// The mask acts as the alpha of a black source, so nothing is added after scaling: 0 keeps the
// pixel, 255 makes it black and 128 takes 200 down to 100.
TEST_F(Composite, DarkenByMask) {
  check<Px8, Px24>(
      mask_runs, [](auto s, auto d) { darken_by_mask_row(table(), s, d); },
      [](std::span<const Px8> m, std::span<Px24> d) {
        for (std::size_t i = 0; i < d.size(); ++i) {
          d[i] = {scale_by_alpha(m[i].v, d[i].b), scale_by_alpha(m[i].v, d[i].g), scale_by_alpha(m[i].v, d[i].r)};
        }
      });
  Px24 d{200, 200, 200};
  darken_by_mask_row(table(), std::span<const Px8>(std::array{Px8{128}}), std::span<Px24>(&d, 1));
  EXPECT_EQ(d, (Px24{100, 100, 100}));
}

TEST_F(Composite, BlendColourByMask) {
  // Entry m holds the colour (30, 140, 250) premultiplied by m / 255.
  std::array<std::uint8_t, 1024> colours{};
  // Each entry takes four bytes, and the fourth stays 0. Entry 128 is 15, 70, 125, as the division
  // cuts off; a channel is therefore never more than m, and its sum with the scaled destination
  // fits in a byte.
  for (unsigned m = 0; m < 256; ++m) {
    colours[4 * m] = std::uint8_t(30 * m / 255);
    colours[4 * m + 1] = std::uint8_t(140 * m / 255);
    colours[4 * m + 2] = std::uint8_t(250 * m / 255);
  }
  check<Px8, Px24>(
      mask_runs, [&](auto s, auto d) { blend_colour_by_mask_row(table(), s, colours.data(), d); },
      [&](std::span<const Px8> m, std::span<Px24> d) {
        for (std::size_t i = 0; i < d.size(); ++i) {
          // The mask value has two uses: it scales the destination and it selects the colour entry
          // to add. Level 0 leaves the pixel as it was, and level 255 replaces it with the full
          // colour.
          const unsigned level = m[i].v;
          const std::uint8_t* c = &colours[4 * level];
          d[i] = {std::uint8_t(scale_by_alpha(level, d[i].b) + c[0]), std::uint8_t(scale_by_alpha(level, d[i].g) + c[1]),
                  std::uint8_t(scale_by_alpha(level, d[i].r) + c[2])};
        }
      });
}

}  // namespace
}  // namespace zxr
