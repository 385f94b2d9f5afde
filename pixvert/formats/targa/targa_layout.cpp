/*
 * Turns the fixed Targa records into structs and back, judges whether a header can be used, and
 * finds and unpacks the pixel data. The multi-byte fields are assembled byte by byte in
 * little-endian order, so neither the machine's byte order nor struct padding matters. A load
 * first has the header recognised, then checks that its pixels can be placed, then uses the footer
 * to bound the pixel data. Only the run decoder keeps state between calls, so one decoder has to
 * serve all rows of a picture, in file order.
 */
#include "pixvert/formats/targa/targa_layout.h"

#include <algorithm>
#include <cstring>

namespace pixvert {
namespace {

std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t long_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return std::uint32_t{word_at(bytes, offset)} | std::uint32_t{word_at(bytes, offset + 2)} << 16;
}

void put_word(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

TargaHeader targa_header_from_bytes(std::span<const std::uint8_t, kTargaHeaderSize> bytes) {
  TargaHeader h;
  h.idLength = bytes[0];
  h.mapType = bytes[1];
  h.imageType = bytes[2];
  h.mapFirst = word_at(bytes, 3);
  h.mapLength = word_at(bytes, 5);
  h.mapEntryBits = bytes[7];
  h.xOrigin = word_at(bytes, 8);
  h.yOrigin = word_at(bytes, 10);
  h.width = word_at(bytes, 12);
  h.height = word_at(bytes, 14);
  h.depth = bytes[16];
  h.descriptor = bytes[17];
  return h;
}

std::array<std::uint8_t, kTargaHeaderSize> targa_header_bytes(const TargaHeader& h) {
  std::array<std::uint8_t, kTargaHeaderSize> bytes{};
  bytes[0] = h.idLength;
  bytes[1] = h.mapType;
  bytes[2] = h.imageType;
  put_word(bytes, 3, h.mapFirst);
  put_word(bytes, 5, h.mapLength);
  bytes[7] = h.mapEntryBits;
  put_word(bytes, 8, h.xOrigin);
  put_word(bytes, 10, h.yOrigin);
  put_word(bytes, 12, h.width);
  put_word(bytes, 14, h.height);
  bytes[16] = h.depth;
  bytes[17] = h.descriptor;
  return bytes;
}

bool targa_header_recognised(const TargaHeader& h) {
  // Only the run-length bit is removed, so type 10 is tested as 2, while 32 stays 32 and fails the
  // range test below.
  const std::uint8_t plain = h.imageType & ~kTargaRunLength;
  if (h.imageType != plain && h.imageType != plain + kTargaRunLength) return false;
  if (plain < kTargaMapped || plain > kTargaGrey) return false;
  if (plain == kTargaMapped && !h.has_map()) return false;
  // An entry size of 0 passes even when a map is declared; map_bytes is then 0 and the loader
  // falls back on its built-in palette.
  switch (h.mapEntryBits) {
    case 0: case 15: case 16: case 24: case 32: break;
    default: return false;
  }
  switch (h.depth) {
    case 1: case 4: case 8: case 15: case 16: case 24: case 32: return true;
    default: return false;
  }
}

bool targa_pixels_placeable(const TargaHeader& h) {
  // Packets count whole bytes, and below 8 bits several pixels share one byte, so a run could not
  // be split into pixels.
  if (h.run_length() && h.depth < 8) return false;
  const std::uint8_t plain = h.imageType & ~kTargaRunLength;
  if (plain == kTargaTrueColour) return h.depth >= 8;
  return h.depth <= 8;
}

std::optional<TargaFooter> targa_footer_from_bytes(std::span<const std::uint8_t, kTargaFooterSize> tail) {
  if (std::memcmp(tail.data() + 8, kTargaSignature.data(), kTargaSignature.size()) != 0) return std::nullopt;
  return TargaFooter{long_at(tail, 0), long_at(tail, 4)};
}

std::array<std::uint8_t, kTargaFooterSize> targa_footer_bytes() {
  // Both offsets stay 0, which targa_pixel_data_size reads as a footer that names no areas.
  std::array<std::uint8_t, kTargaFooterSize> bytes{};
  std::memcpy(bytes.data() + 8, kTargaSignature.data(), kTargaSignature.size());
  return bytes;
}

std::uint64_t targa_pixel_data_size(const TargaHeader& header, std::uint64_t fileSize,
                                    const std::optional<TargaFooter>& footer) {
  std::uint64_t end = fileSize;
  if (footer) {
    // An offset of 0 means the area is absent. With two areas the nearer one ends the pixels; with
    // one, the maximum picks the offset that is not 0.
    const std::uint64_t a = footer->extensionOffset, b = footer->developerOffset;
    if (a != 0 && b != 0) end = std::min(a, b);
    else if (a != 0 || b != 0) end = std::max(a, b);
    else end = fileSize >= kTargaFooterSize ? fileSize - kTargaFooterSize : 0;
    // An offset beyond the file's end must not stretch the pixel data past it.
    end = std::min(end, fileSize);
  }
  const std::uint64_t start = header.pixel_offset();
  // Compared before subtracting, because the unsigned difference would wrap. A 1000-byte file with
  // a footer naming no areas, no id and no map gives 974 - 18 = 956.
  return end > start ? end - start : 0;
}

// What is left of a packet stays in pending_ between calls: with rows of 4 one-byte pixels, packet
// 0x85 is a run of 6, giving 4 to this row and 2 to the next. On false the row may be partly
// filled.
bool TargaRunDecoder::decode(std::span<std::uint8_t> row) {
  std::size_t filled = 0;
  while (filled < row.size()) {
    if (pending_ == 0) {
      if (position_ >= data_.size()) return false;
      const std::uint8_t packet = data_[position_++];
      // The low seven bits hold the count less one, so 0x00 is one literal pixel and 0xFF a run of
      // 128.
      pending_ = (packet & 0x7Fu) + 1u;
      repeating_ = (packet & 0x80u) != 0;
      if (repeating_) {
        if (data_.size() - position_ < pixelBytes_) return false;
        // Only the place of the run's pixel is kept, so the data must stay alive and unmoved until
        // decoding ends.
        value_ = position_;
        position_ += pixelBytes_;
      }
    }
    const std::size_t count = std::min(pending_, (row.size() - filled) / pixelBytes_);
    if (count == 0) return false;  // a row that is not a whole number of pixels
    if (repeating_) {
      for (std::size_t k = 0; k < count; ++k, filled += pixelBytes_)
        std::memcpy(row.data() + filled, data_.data() + value_, pixelBytes_);
    } else {
      const std::size_t bytes = count * pixelBytes_;
      // Literal bytes are checked for this row's share only, so a packet cut short still fills the
      // rows its bytes reach.
      if (data_.size() - position_ < bytes) return false;
      std::memcpy(row.data() + filled, data_.data() + position_, bytes);
      position_ += bytes;
      filled += bytes;
    }
    pending_ -= count;
  }
  return true;
}

}  // namespace pixvert
