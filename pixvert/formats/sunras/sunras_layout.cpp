/*
 * Turns the header's 32 bytes into numbers and back, checks them, and packs and unpacks
 * byte-encoded rows, all in memory. Both header directions rely on the same eight offsets, so they
 * must change together. The decoder carries its position and an unfinished run from call to call,
 * so one object must take the rows in file order. The encoder keeps nothing between calls, so its
 * runs end with the row.
 */
#include "pixvert/formats/sunras/sunras_layout.h"

#include <algorithm>

namespace pixvert {
namespace {

// Each byte is widened before the shift, as a byte of 0x80 or more shifted by 24 would not fit a
// signed int.
std::uint32_t number_at(std::span<const std::uint8_t, kSunRasterHeaderSize> bytes, std::size_t offset) {
  return std::uint32_t{bytes[offset]} << 24 | std::uint32_t{bytes[offset + 1]} << 16 |
         std::uint32_t{bytes[offset + 2]} << 8 | bytes[offset + 3];
}

void put_number(std::array<std::uint8_t, kSunRasterHeaderSize>& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t k = 0; k < 4; ++k) bytes[offset + k] = static_cast<std::uint8_t>(value >> (24 - 8 * k));
}

}  // namespace

SunRasterHeader sun_header_from_bytes(std::span<const std::uint8_t, kSunRasterHeaderSize> bytes) {
  return SunRasterHeader{number_at(bytes, 0),  number_at(bytes, 4),  number_at(bytes, 8),  number_at(bytes, 12),
                         number_at(bytes, 16), number_at(bytes, 20), number_at(bytes, 24), number_at(bytes, 28)};
}

std::array<std::uint8_t, kSunRasterHeaderSize> sun_header_bytes(const SunRasterHeader& header) {
  std::array<std::uint8_t, kSunRasterHeaderSize> bytes{};
  put_number(bytes, 0, header.magic);
  put_number(bytes, 4, header.width);
  put_number(bytes, 8, header.height);
  put_number(bytes, 12, header.depth);
  put_number(bytes, 16, header.length);
  put_number(bytes, 20, header.type);
  put_number(bytes, 24, header.mapType);
  put_number(bytes, 28, header.mapLength);
  return bytes;
}

bool sun_header_recognised(const SunRasterHeader& header) {
  if (header.magic != kSunRasterMagic || header.type > 5) return false;
  if (header.depth != 1 && header.depth != 8 && header.depth != 24 && header.depth != 32) return false;
  if (header.mapType == kSunMapNone) return header.mapLength == 0;
  if (header.mapType != kSunMapRgb) return false;
  // Writers store only the colours a picture uses, so an 8-bit map may be shorter than 256.
  if (header.depth == 1) return header.mapLength == 6;
  // A length divisible by 3 gives three equally long colour planes, and 768 is 3 x 256, which
  // keeps fill_palette inside its 256 entries. Maps with 24- or 32-bit depth are refused here too.
  return header.depth == 8 && header.mapLength >= 3 && header.mapLength <= 768 && header.mapLength % 3 == 0;
}

// With rows of 3 bytes, the codes 80 03 41 (hex) set four copies pending: three fill this row and
// the fourth opens the next. On false the row may be partly filled.
bool SunRunDecoder::decode(std::span<std::uint8_t> row) {
  std::size_t filled = 0;
  while (filled < row.size()) {
    if (pending_ > 0) {
      const std::size_t count = std::min(pending_, row.size() - filled);
      std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(filled), count, value_);
      filled += count;
      pending_ -= count;
      continue;
    }
    if (position_ >= data_.size()) return false;
    const std::uint8_t byte = data_[position_++];
    if (byte != kSunRunMarker) {
      row[filled++] = byte;
      continue;
    }
    if (position_ >= data_.size()) return false;
    const std::uint8_t count = data_[position_++];
    // A zero count has no value byte after it: the two bytes stand for one literal 0x80.
    if (count == 0) {
      row[filled++] = kSunRunMarker;
      continue;
    }
    if (position_ >= data_.size()) return false;
    value_ = data_[position_++];
    pending_ = std::size_t{count} + 1;
  }
  return true;
}

void sun_encode_row(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out) {
  std::size_t at = 0;
  while (at < row.size()) {
    const std::uint8_t value = row[at];
    std::size_t run = 1;
    while (at + run < row.size() && row[at + run] == value) ++run;
    at += run;
    // 0xFE stands for 255 copies. A run of 300 gives one such code and leaves 45, coded with count
    // byte 44; a run of 256 leaves a single byte for the branches below.
    while (run > 255) {
      out.insert(out.end(), {kSunRunMarker, 0xFE, value});
      run -= 255;
    }
    if (run >= 2) {
      out.insert(out.end(), {kSunRunMarker, static_cast<std::uint8_t>(run - 1), value});
    } else if (value == kSunRunMarker) {
      out.insert(out.end(), {kSunRunMarker, 0});
    } else {
      out.push_back(value);
    }
  }
}

}  // namespace pixvert
