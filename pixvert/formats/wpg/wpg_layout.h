// The records of a version-1 office graphic file: a 16-byte header, then records of a type
// byte, a length and that many bytes. The translator reads the colour map and the first bitmap
// and writes a start record, a colour map, one bitmap and an end record. Numbers are
// little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pixvert {

inline constexpr std::size_t kWpgHeaderSize = 16;
inline constexpr std::array<std::uint8_t, 4> kWpgMagic = {0xFF, 'W', 'P', 'C'};

enum WpgRecord : std::uint8_t {
  kWpgBitmap1 = 0x0B,
  kWpgColourMap = 0x0E,
  kWpgStart = 0x0F,
  kWpgEnd = 0x10,
  kWpgBitmap2 = 0x14,
};

// The most rows one repeat control (0x00 and a count byte) adds.
inline constexpr std::uint64_t kWpgMostRepeats = 255;

// Bytes of a bitmap record's head before its pixel data.
inline constexpr std::size_t kWpgBitmap1HeadSize = 10;
inline constexpr std::size_t kWpgBitmap2HeadSize = 20;

struct WpgBitmapHead {
  std::uint16_t width, height, depth;
};

// The head of a bitmap record of either kind.
WpgBitmapHead wpg_bitmap_head(std::uint8_t type, std::span<const std::uint8_t> head);

// The header as written: magic, first record at 16, product 1, file type 22, version 1.0.
std::array<std::uint8_t, kWpgHeaderSize> wpg_header_bytes();

// Appends a record length in the shortest form (one byte below 255, 16 bits up to 0x7FFF, else
// 32 bits), or always in the 32-bit form.
void wpg_append_length(std::vector<std::uint8_t>& out, std::uint32_t length, bool longForm = false);

// Appends one row run-length coded: runs of two or more equal bytes as 0x80 | n and the byte,
// other bytes as a count of at most 127 and the bytes.
void wpg_encode_row(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out);

// Decodes bitmap data into rows of `rowBytes` bytes, calling `row` with each completed row
// (repeats included) from the top of the picture down. False for a control that would overrun
// the row or the data, a repeat before any row, or a row past `rows`; rows the data does not
// reach are not reported. `row` answers false to stop (the decode then answers false).
template <class RowCallback>
bool wpg_decode_rows(std::span<const std::uint8_t> data, std::size_t rowBytes, std::size_t rows, RowCallback row);

bool wpg_decode_rows_impl(std::span<const std::uint8_t> data, std::size_t rowBytes, std::size_t rows,
                          bool (*row)(void* context, std::span<const std::uint8_t> bytes), void* context);

template <class RowCallback>
bool wpg_decode_rows(std::span<const std::uint8_t> data, std::size_t rowBytes, std::size_t rows, RowCallback row) {
  return wpg_decode_rows_impl(
      data, rowBytes, rows,
      [](void* context, std::span<const std::uint8_t> bytes) { return (*static_cast<RowCallback*>(context))(bytes); },
      &row);
}

}  // namespace pixvert
