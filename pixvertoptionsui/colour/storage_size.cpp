/*
 * Looks a pixel-format code up in a fixed table and computes the picture's bytes from its bits per
 * pixel; the sign of width and height does not matter.
 */
#include "colour/storage_size.h"

#include <array>
#include <cstdlib>

namespace pixoptions {
namespace {

struct CodeRow {
  std::uint32_t code;
  int first_bits;
  int second_bits;
  bool padded;
};

constexpr std::array<CodeRow, 19> kRows = {{
    {0x1, 0, 8, true},       {0x2, 16, 10, true},     {0x4, 0, 16, false},   {0x8, 0, 24, false},
    {0x10, 32, 20, false},   {0x20, 48, 30, false},   {0x40, 0, 24, false},  {0x80, 0, 32, false},
    {0x100, 32, 30, false},  {0x200, 48, 40, false},  {0x400, 0, 24, true},  {0x800, 0, 32, true},
    {0x1000, 48, 30, true},  {0x2000, 64, 40, true},  {0x4000, 0, 8, true},  {0x8000, 0, 16, true},
    {0x10000, 0, 4, true},   {0x20000, 0, 16, false}, {0x40000, 0, 24, false},
}};

}  // namespace

std::uint32_t PictureStorageSize(std::uint32_t code, long width, long height) {
  if (width == 0 || height == 0) return 0;
  for (const CodeRow& row : kRows) {
    if (row.code != code) continue;
    // The first figure wins when it is not zero: code 0x2 counts 16 bits, not 10.
    const std::uint64_t bits = static_cast<std::uint64_t>(row.first_bits != 0 ? row.first_bits : row.second_bits);
    // Of the bit counts used here, 4 alone can end a row inside a byte: 5 pixels give (20 + 7) / 8
    // = 3 bytes.
    const std::uint64_t rounding = bits == 4 ? 7 : 0;
    std::uint64_t row_bytes = (static_cast<std::uint64_t>(std::labs(width)) * bits + rounding) / 8;
    if (row.padded) row_bytes = (row_bytes + 3) / 4 * 4;
    const std::uint64_t total = row_bytes * static_cast<std::uint64_t>(std::labs(height));
    // Code 0x400, 3 by 2: 9 bytes a row pad to 12, and the total of 24 becomes 32.
    return static_cast<std::uint32_t>((total + 15) / 16 * 16);
  }
  return 0;
}

}  // namespace pixoptions
