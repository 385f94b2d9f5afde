// The header of a raw frame, in memory blocks (IFotrixProcess::GetRawData / SetRawData) and in
// ".fud" files alike: 32 bytes, little-endian, then for each line plane A (luma), plane B
// (chroma) and, in snap mode 3 only, plane C (the second sampling's luma), each `line_length`
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct FotrixRawHeader {
  std::uint32_t total_size;    // 32 + lines x planes x line length; never 0
  char magic[4];               // "FUDS"
  std::uint16_t line_length;   // 914
  std::uint16_t line_count;    // 280, or 560 in snap modes 2 and 3
  char standard[4];            // "PAL "
  std::int16_t level_median;
  std::int16_t level_high;     // sets the white point
  std::int16_t level_low;
  std::uint16_t reserved1;
  std::uint32_t snap_mode;     // 0..3
  std::uint8_t negative;       // 0 or 1
  std::uint8_t passes;         // acquisition passes completed (0 in files)
  std::uint16_t reserved2;
};
#pragma pack(pop)
static_assert(sizeof(FotrixRawHeader) == 32);
static_assert(offsetof(FotrixRawHeader, line_length) == 8);
static_assert(offsetof(FotrixRawHeader, level_median) == 16);
static_assert(offsetof(FotrixRawHeader, snap_mode) == 24);
static_assert(offsetof(FotrixRawHeader, negative) == 28);

inline constexpr std::uint16_t kFotrixLineLength = 914;
