/*
 * Turns runs, literals and whole images of source pixels into blue-green-red rows, filling the
 * destination from its last memory row back to its first. The base class keeps the position:
 * room() makes sure there is a pixel to write to, a put method stores it, and advance() moves on.
 * Depth and destination must be set before Begin, because Begin already computes the first row's
 * address from them.
 */
#include "pixvert/core/decoding/scanline_sink.h"

#include <algorithm>
#include <cstring>

namespace pixvert {

// ---- ScanlineSink ------------------------------------------------------------------------

void ScanlineSink::SetDestination(void* bits, long width, long height) {
  bits_ = static_cast<std::uint8_t*>(bits);
  // Negative sizes become 0, which Begin treats as a full sink, so nothing is written.
  width_ = std::max(width, 0L);
  height_ = std::max(height, 0L);
}

bool ScanlineSink::SetDepth(int depth) {
  depth_ = depth;
  return true;
}

void ScanlineSink::Begin() {
  rowsLeft_ = height_;
  full_ = bits_ == nullptr || width_ == 0 || height_ == 0;
  if (!full_) next_row();
}

void ScanlineSink::WriteRun(std::uint32_t, std::span<const std::uint8_t>) {}
void ScanlineSink::WriteLiteral(std::uint32_t, std::span<const std::uint8_t>) {}
void ScanlineSink::WriteImage(std::span<const std::uint8_t>) {}

void ScanlineSink::next_row() {
  if (rowsLeft_ <= 0) {
    full_ = true;
    return;
  }
  --rowsLeft_;
  // With 3 rows, the row offsets are 2, 1 and 0 times row_bytes(), which puts the first source row
  // last in memory.
  row_ = bits_ + static_cast<std::size_t>(rowsLeft_) * row_bytes();
  pixelsLeft_ = width_;
}

bool ScanlineSink::room() {
  if (full_) return false;
  // The step to the next row waits until another pixel is asked for. The sink therefore turns full
  // on the first request after the last pixel, not on that pixel itself.
  if (pixelsLeft_ == 0) next_row();
  return !full_;
}

// ---- RgbScanlineSink ---------------------------------------------------------------------

bool RgbScanlineSink::SetDepth(int depth) {
  switch (depth) {
    case 1: case 2: case 4: case 8: case 16: case 24:
      depth_ = depth;
      return true;
    default:
      return false;
  }
}

std::size_t RgbScanlineSink::row_bytes() const {
  // Rounds up to a multiple of 4: 5 pixels take 15 bytes and are stored in 16.
  return (3 * static_cast<std::size_t>(width_) + 3) / 4 * 4;
}

void RgbScanlineSink::put_rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  row_[0] = blue;
  row_[1] = green;
  row_[2] = red;
  advance(3);
}

void RgbScanlineSink::put_index(unsigned index) {
  const std::size_t at = static_cast<std::size_t>(index) * 3;
  // All three bytes of the entry must be present: index 2 needs a table of at least 9 bytes.
  if (at + 3 <= palette_.size())
    put_rgb(palette_[at], palette_[at + 1], palette_[at + 2]);
  else
    put_rgb(0, 0, 0);
}

void RgbScanlineSink::put_packed(std::uint8_t byte) {
  const int perByte = pixels_per_byte();
  const unsigned mask = (1u << depth_) - 1;
  // One check is enough for the whole byte, since the loop stops at the row's end and does not
  // cross into the next row.
  if (!room()) return;
  // At depth 2 the shifts are 6, 4, 2 and 0, so byte 0x1B gives the indices 0, 1, 2 and 3.
  for (int i = 0; i < perByte && pixelsLeft_ > 0; ++i)
    put_index((byte >> (8 - depth_ * (i + 1))) & mask);
  // A row that ends inside the byte drops the byte's remaining pixels.
}

void RgbScanlineSink::put_pixel(const std::uint8_t* source) {
  switch (depth_) {
    case 8:
      put_index(source[0]);
      break;
    case 16: {
      // The word is stored high byte first, with 5 bits a colour and the top bit ignored. 0x7C00
      // gives red 31 << 3 = 248, the largest value this scaling reaches.
      const unsigned word = (source[0] << 8) | source[1];
      put_rgb(static_cast<std::uint8_t>(((word >> 10) & 0x1F) << 3),
              static_cast<std::uint8_t>(((word >> 5) & 0x1F) << 3),
              static_cast<std::uint8_t>((word & 0x1F) << 3));
      break;
    }
    default:
      put_rgb(source[0], source[1], source[2]);
      break;
  }
}

void RgbScanlineSink::WriteRun(std::uint32_t count, std::span<const std::uint8_t> unit) {
  if (unit.size() < unit_bytes()) return;
  if (depth_ < 8) {
    // The test is on full_ and not room(), because put_packed asks for room itself.
    for (std::uint32_t i = 0; i < count && !full_; ++i) put_packed(unit[0]);
    return;
  }
  for (std::uint32_t i = 0; i < count && room(); ++i) put_pixel(unit.data());
}

void RgbScanlineSink::WriteLiteral(std::uint32_t count, std::span<const std::uint8_t> units) {
  const std::size_t unitBytes = unit_bytes();
  // Limits the count to the whole units present, so a count that is too large cannot read past the
  // span.
  count = static_cast<std::uint32_t>(std::min<std::size_t>(count, units.size() / unitBytes));
  if (depth_ < 8) {
    for (std::uint32_t i = 0; i < count && !full_; ++i) put_packed(units[i]);
    return;
  }
  for (std::uint32_t i = 0; i < count && room(); ++i) put_pixel(units.data() + i * unitBytes);
}

void RgbScanlineSink::WriteImage(std::span<const std::uint8_t> rows) {
  // Rows of width red, green, blue pixels, one after another without padding.
  const std::size_t pixels = rows.size() / 3;
  for (std::size_t i = 0; i < pixels && room(); ++i)
    put_rgb(rows[3 * i], rows[3 * i + 1], rows[3 * i + 2]);
}

// ---- ArgbScanlineSink --------------------------------------------------------------------

bool ArgbScanlineSink::SetDepth(int depth) {
  if (depth != 1 && depth != 24 && depth != 32) return false;
  depth_ = depth;
  return true;
}

std::size_t ArgbScanlineSink::row_bytes() const {
  const auto width = static_cast<std::size_t>(width_);
  // For 5 pixels this is 20 bytes at depth 32, where no padding is needed, and 16 bytes otherwise.
  return depth_ == 32 ? width * 4 : (3 * width + 3) / 4 * 4;
}

void ArgbScanlineSink::put_pixel(const std::uint8_t* source) {
  // Reverses the source's key, red, green, blue order; the key is stored last at depth 32 and
  // dropped at depth 24.
  row_[0] = source[3];
  row_[1] = source[2];
  row_[2] = source[1];
  if (depth_ == 32) {
    row_[3] = source[0];
    advance(4);
  } else {
    advance(3);
  }
}

void ArgbScanlineSink::WriteRun(std::uint32_t count, std::span<const std::uint8_t> unit) {
  if (depth_ == 1 || unit.size() < 4) return;
  for (std::uint32_t i = 0; i < count && room(); ++i) put_pixel(unit.data());
}

void ArgbScanlineSink::WriteLiteral(std::uint32_t count, std::span<const std::uint8_t> units) {
  if (depth_ == 1) return;
  count = static_cast<std::uint32_t>(std::min<std::size_t>(count, units.size() / 4));
  for (std::uint32_t i = 0; i < count && room(); ++i) put_pixel(units.data() + 4 * i);
}

void ArgbScanlineSink::WriteImage(std::span<const std::uint8_t> rows) {
  // An uncompressed keyed frame: width x height pixels of key, red, green, blue.
  if (depth_ == 1) return;
  const std::size_t pixels = rows.size() / 4;
  for (std::size_t i = 0; i < pixels && room(); ++i) put_pixel(rows.data() + 4 * i);
}

}  // namespace pixvert
