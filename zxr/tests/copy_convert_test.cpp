// Copies and layout conversions against per-pixel references, over the test widths, two
// heights and padded strides, in guarded buffers.
#include <gtest/gtest.h>

#include "zxr/kernels/copy_convert.h"
#include "picture.h"

namespace zxr {
namespace {

using test::Picture;

// Runs a row kernel over a whole picture through for_each_row and compares the result with the
// reference applied pixel by pixel. The destination starts as noise and has 3 more units of
// padding than the source, so a pixel left unwritten or a stride taken from the wrong side shows
// as a difference.
template <class S, class D, class Kernel, class Reference>
void check_conversion(const char* name, Kernel&& kernel, Reference&& reference) {
  std::mt19937 rng(7);
  for (int width : test::test_widths(rng)) {
    for (int height : {1, 3}) {
      for (int padding : {0, 5}) {
        SCOPED_TRACE(::testing::Message() << name << " " << width << "x" << height << " padding " << padding);
        Picture<S> src(width, height, padding);
        Picture<D> dst(width, height, padding + 3);
        src.randomize(rng);
        dst.randomize(rng);
        std::vector<D> expected = dst.pixels();
        const std::vector<S> in = src.pixels();
        for (std::size_t i = 0; i < in.size(); ++i) expected[i] = reference(in[i]);
        for_each_row(src.cplane(), dst.plane(), kernel);
        // A width of 0 is passed on as 1, so the comparison never gets a row length of zero.
        EXPECT_TRUE(test::same_pixels(dst.pixels(), expected, std::max(width, 1)));
      }
    }
  }
}

TEST(CopyConvert, RowCopiesOfEveryLayout) {
  check_conversion<Px24, Px24>("copy24", copy_row<Px24>, [](Px24 p) { return p; });
  check_conversion<Px8, Px8>("copy8", copy_row<Px8>, [](Px8 p) { return p; });
  check_conversion<Px32, Px32>("copy32", copy_row<Px32>, [](Px32 p) { return p; });
}

TEST(CopyConvert, ConversionsFromTwentyFourBits) {
  check_conversion<Px24, Px32>("to screen 32", convert_row_24_to_32screen, [](Px24 p) {
    // The sum cannot exceed 0xFFFFFF, so the fourth byte is 0: red 1, green 2, blue 3 give 66051,
    // which splits into 3, 2, 1, 0.
    const std::uint32_t v = p.b + p.g * 256u + p.r * 65536u;  // bytes blue, green, red, 0
    return Px32{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
  });
  check_conversion<Px24, Px16>("to 565", convert_row_24_to_565,
                               [](Px24 p) { return Px16::of(unsigned(p.r / 8) * 2048 + unsigned(p.g / 4) * 32 + p.b / 8); });
  // Five bits per channel leave the top bit clear: white gives 31 * 1024 + 31 * 32 + 31 = 32767.
  check_conversion<Px24, Px16>("to 555", convert_row_24_to_555,
                               [](Px24 p) { return Px16::of(unsigned(p.r / 8) * 1024 + unsigned(p.g / 8) * 32 + p.b / 8); });
  check_conversion<Px24, Px32>("to argb", convert_row_24_to_argb32, [](Px24 p) { return Px32{255, p.b, p.g, p.r}; });
}

TEST(CopyConvert, From565KeepsLowBitsZero) {
  check_conversion<Px16, Px24>("from 565", convert_row_565_to_24, [](Px16 p) {
    const unsigned v = p.value();
    return Px24{std::uint8_t((v & 31) * 8), std::uint8_t(((v >> 5) & 63) * 4), std::uint8_t((v >> 11) * 8)};
  });
  // With all bits set the channels reach 31 * 8 = 248 and 63 * 4 = 252, not 255, because the high
  // bits are not repeated in the low ones.
  Px24 out{};
  convert_row_565_to_24(std::span<const Px16>(std::array{Px16::of(0xFFFF)}), std::span<Px24>(&out, 1));
  EXPECT_EQ(out, (Px24{248, 252, 248}));
}

TEST(CopyConvert, FlipSwapsRowsAndKeepsTheMiddle) {
  // Heights 0 and 1 leave nothing to swap; at height 3, row 1 maps to 3 - 1 - 1 = 1 and stays
  // where it is.
  for (int height : {0, 1, 2, 3, 6}) {
    std::mt19937 rng(height);
    Picture<Px24> image(5, height);
    image.randomize(rng);
    const std::vector<Px24> before = image.pixels();
    flip_rows(image.plane());
    const std::vector<Px24> after = image.pixels();
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(after[std::size_t(y * 5 + x)], before[std::size_t((height - 1 - y) * 5 + x)]) << height;
      }
    }
  }
}

}  // namespace
}  // namespace zxr
