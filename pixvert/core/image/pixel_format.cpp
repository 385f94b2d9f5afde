/*
 * Answers questions about a pixel format code from one constant table: its traits, the size of its
 * bitmap header, the bytes of one row and the bytes of a whole image. The lookups turn the code's
 * single set bit into a table index, so the table order is part of the contract and is checked at
 * compile time. Row and image sizes are worked out in 64 bits and capped when the result is
 * narrowed to 32.
 */
#include "pixvert/pixel_format.h"

#include <array>
#include <bit>
#include <cstdlib>

namespace pixvert {
namespace {

using M = ColourModel;
using O = RowOrder;

// Keep in bit order: the index of a code is its bit number.
constexpr std::array<PixelFormatTraits, kPixelFormatCount> kTraits{{
    {PF_KEY8, 8, 8, 1.0f, 1, true, M::Key, true, 256, 256, O::BottomUp},
    {PF_KEY10, 10, 16, 2.0f, 1, true, M::Key, true, 0, 1024, O::BottomUp},
    {PF_YUV422, 16, 16, 2.0f, 3, false, M::YCbCr, false, 0, 16777216, O::OddFieldFirst},
    {PF_YUVA4224, 24, 24, 3.0f, 4, true, M::YCbCr, false, 0, 16777216, O::OddFieldFirst},
    {PF_YUV422_10, 20, 32, 3.0f, 3, false, M::YCbCr, false, 0, 16777216, O::OddFieldFirst},
    {PF_YUVA4224_10, 30, 48, 4.0f, 4, true, M::YCbCr, false, 0, 16777216, O::OddFieldFirst},
    {PF_YUV444, 24, 24, 3.0f, 3, false, M::YCbCr, false, 0, 16777216, O::OddFieldFirst},
    {PF_YUVA4444, 32, 32, 4.0f, 4, true, M::YCbCr, false, 0, 16777216, O::OddFieldFirst},
    {PF_YUV444_10, 30, 32, 6.0f, 3, false, M::YCbCr, false, 0, 16777216, O::OddFieldFirst},
    {PF_YUVA4444_10, 40, 48, 8.0f, 4, true, M::YCbCr, false, 0, 16777216, O::OddFieldFirst},
    {PF_RGB24, 24, 24, 3.0f, 3, false, M::Rgb, true, 0, 16777216, O::BottomUp},
    {PF_RGBA32, 32, 32, 4.0f, 4, true, M::Rgb, true, 0, 16777216, O::BottomUp},
    {PF_RGB30, 30, 48, 6.0f, 3, false, M::Rgb, true, 0, 16777216, O::BottomUp},
    {PF_RGBA40, 40, 64, 8.0f, 4, true, M::Rgb, true, 0, 16777216, O::BottomUp},
    {PF_PAL8, 8, 8, 1.0f, 1, false, M::Rgb, true, 256, 256, O::BottomUp},
    {PF_RGB555, 16, 16, 2.0f, 3, false, M::Rgb, true, 0, 65536, O::BottomUp},
    {PF_PAL4, 4, 4, 0.5f, 1, false, M::Rgb, true, 256, 16, O::BottomUp},
    {PF_YUV422_F1, 16, 16, 2.0f, 3, false, M::YCbCr, false, 0, 16777216, O::EvenFieldFirst},
    {PF_YUVA4224_F1, 24, 24, 3.0f, 4, true, M::YCbCr, false, 0, 16777216, O::EvenFieldFirst},
}};

// The lookup takes the row at the bit number without comparing its code, so a misplaced row would
// quietly yield another format's traits. Row 4, for example, must hold code 1 << 4 = 16.
constexpr bool table_in_bit_order() {
  for (std::size_t i = 0; i < kTraits.size(); ++i) {
    if (kTraits[i].code != (1u << i)) return false;
  }
  return true;
}
static_assert(table_in_bit_order());

}  // namespace

// A code of 0 or with several bits set gives -1, and so does a bit beyond the table. 0x10 gives 4.
int pixel_format_index(std::uint32_t code) {
  if (!std::has_single_bit(code)) return -1;
  const int index = std::countr_zero(code);
  return index < kPixelFormatCount ? index : -1;
}

const PixelFormatTraits* pixel_format_traits(std::uint32_t code) {
  const int index = pixel_format_index(code);
  return index < 0 ? nullptr : &kTraits[static_cast<std::size_t>(index)];
}

std::uint32_t GetInfoSizeForBitmap(std::uint32_t code) {
  const PixelFormatTraits* traits = pixel_format_traits(code);
  // An unknown code gets the same 40 as a format without palette. With palette entries the answer
  // is 1064, whatever their number.
  return traits != nullptr && traits->paletteEntries != 0 ? 40 + 1024 : 40;
}

namespace {
std::uint64_t row_bytes(const PixelFormatTraits& traits, std::int32_t width) {
  const std::uint64_t w = static_cast<std::uint64_t>(std::llabs(width));
  // The 7 rounds a started byte up: 5 pixels of 4 bits are 20 bits, (20 + 7) / 8 = 3 bytes. DIB
  // rows are then padded to a multiple of 4, here 4 bytes.
  std::uint64_t bytes = (w * traits.storageBits + 7) / 8;
  if (traits.dibRows) bytes = (bytes + 3) & ~std::uint64_t{3};
  return bytes;
}
}  // namespace

std::uint32_t GetImageBytesForFormat(std::uint32_t code, std::int32_t width) {
  const PixelFormatTraits* traits = pixel_format_traits(code);
  if (traits == nullptr) return 0;
  const std::uint64_t bytes = row_bytes(*traits, width);
  return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

std::uint32_t GetBitsSizeForFormat(std::uint32_t code, std::int32_t width, std::int32_t height) {
  const PixelFormatTraits* traits = pixel_format_traits(code);
  if (traits == nullptr || width == 0 || height == 0) return 0;
  const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(height));
  const std::uint64_t total = (row_bytes(*traits, width) * rows + 15) & ~std::uint64_t{15};
  // 0xFFFFFFF0 is the largest multiple of 16 that fits, so the cap 0xFFFFFFFF can't be mistaken
  // for a real, rounded total.
  return total > 0xFFFFFFF0u ? 0xFFFFFFFFu : static_cast<std::uint32_t>(total);
}

}  // namespace pixvert
