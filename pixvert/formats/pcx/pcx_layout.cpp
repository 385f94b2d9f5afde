/*
 * Turns the 128 raw header bytes into a PcxHeader and back at fixed offsets, tests whether a
 * header is one to read, and does the run-length coding both ways. A load keeps one PcxLineDecoder
 * for the whole body, because its read position and unfinished run must carry from line to line. A
 * save calls pcx_encode once per line instead, so no run it writes crosses a line end.
 */
#include "pixvert/formats/pcx/pcx_layout.h"

#include <algorithm>

namespace pixvert {
namespace {

// Low byte first: bytes 0x40 0x01 give 0x0140, which is 320.
std::uint16_t word_at(std::span<const std::uint8_t, kPcxHeaderSize> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

void put_word(std::array<std::uint8_t, kPcxHeaderSize>& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

PcxHeader pcx_header_from_bytes(std::span<const std::uint8_t, kPcxHeaderSize> bytes) {
  PcxHeader header{};
  header.manufacturer = bytes[0];
  header.version = bytes[1];
  header.encoding = bytes[2];
  header.bitsPerPixel = bytes[3];
  header.xMin = word_at(bytes, 4);
  header.yMin = word_at(bytes, 6);
  header.xMax = word_at(bytes, 8);
  header.yMax = word_at(bytes, 10);
  header.xResolution = word_at(bytes, 12);
  header.yResolution = word_at(bytes, 14);
  std::copy_n(bytes.begin() + 16, header.colours.size(), header.colours.begin());
  header.reserved = bytes[64];
  header.planes = bytes[65];
  header.bytesPerLine = word_at(bytes, 66);
  header.paletteInfo = word_at(bytes, 68);
  std::copy_n(bytes.begin() + 70, header.rest.size(), header.rest.begin());
  return header;
}

std::array<std::uint8_t, kPcxHeaderSize> pcx_header_bytes(const PcxHeader& header) {
  std::array<std::uint8_t, kPcxHeaderSize> bytes{};
  bytes[0] = header.manufacturer;
  bytes[1] = header.version;
  bytes[2] = header.encoding;
  bytes[3] = header.bitsPerPixel;
  put_word(bytes, 4, header.xMin);
  put_word(bytes, 6, header.yMin);
  put_word(bytes, 8, header.xMax);
  put_word(bytes, 10, header.yMax);
  put_word(bytes, 12, header.xResolution);
  put_word(bytes, 14, header.yResolution);
  std::copy(header.colours.begin(), header.colours.end(), bytes.begin() + 16);
  bytes[64] = header.reserved;
  bytes[65] = header.planes;
  put_word(bytes, 66, header.bytesPerLine);
  put_word(bytes, 68, header.paletteInfo);
  std::copy(header.rest.begin(), header.rest.end(), bytes.begin() + 70);
  return bytes;
}

// The masks test for a shared bit, not for equality. One plane of 2 bits passes here, but the
// loader's layout_of has no layout for it and the load is refused there.
bool pcx_header_recognised(const PcxHeader& header) {
  if (header.manufacturer != kPcxManufacturer || header.encoding != kPcxRunLengthEncoding) return false;
  switch (header.planes) {
    case 1: return (header.bitsPerPixel & 11) != 0;
    case 3: return (header.bitsPerPixel & 9) != 0;
    case 4: return (header.bitsPerPixel & 1) != 0;
    default: return false;
  }
}

bool PcxLineDecoder::decode(std::span<std::uint8_t> line) {
  std::size_t filled = 0;
  while (filled < line.size()) {
    // An unfinished run is served before new data is read and is cut to the room left: a run of 10
    // with 4 places free gives 4 now and 6 at the start of the next line.
    if (pending_ > 0) {
      const std::size_t count = std::min(pending_, line.size() - filled);
      std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(filled), count, value_);
      filled += count;
      pending_ -= count;
      continue;
    }
    if (position_ >= data_.size()) return false;
    const std::uint8_t byte = data_[position_++];
    if (byte < 0xC0) {
      line[filled++] = byte;
      continue;
    }
    // A count byte with no value after it counts as the end of the data.
    if (position_ >= data_.size()) return false;
    pending_ = byte & 0x3F;  // a count of 0 gives nothing
    value_ = data_[position_++];
  }
  return true;
}

void pcx_encode(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::uint8_t value = bytes[at];
    // The count has six bits, so a run stops at 63: 100 equal bytes become 0xFF and the value,
    // then 0xE5 and the value for the other 37.
    std::size_t run = 1;
    while (at + run < bytes.size() && run < 63 && bytes[at + run] == value) ++run;
    // A lone value of 0xC0 or more would be decoded as a count, so 0xD0 is written as 0xC1 0xD0.
    if (run == 1 && value < 0xC0) {
      out.push_back(value);
    } else {
      out.push_back(static_cast<std::uint8_t>(0xC0 | run));
      out.push_back(value);
    }
    at += run;
  }
}

}  // namespace pixvert
