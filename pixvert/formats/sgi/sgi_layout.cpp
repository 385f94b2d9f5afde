/*
 * Turns the 512 header bytes into an SgiHeader and back, judges whether a header is accepted, and
 * packs or unpacks one row of run-length data at a time. Reading and writing the header use the
 * same fixed offsets, so a field moved in one must be moved in the other. The row functions know
 * nothing of files or row tables: the caller cuts out a row's bytes, and unpacking succeeds only
 * when they fill the sample span exactly. No state is kept between calls.
 */
#include "pixvert/formats/sgi/sgi_layout.h"

#include <algorithm>

namespace pixvert {
namespace {

using HeaderBytes = std::span<const std::uint8_t, kSgiHeaderSize>;

std::uint16_t word_at(HeaderBytes bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

// The high half is widened to 32 bits before its shift, which keeps the arithmetic unsigned: 00 00
// 02 00 gives 512.
std::uint32_t number_at(HeaderBytes bytes, std::size_t offset) {
  return std::uint32_t{word_at(bytes, offset)} << 16 | word_at(bytes, offset + 2);
}

// The highest byte goes first: 474 with width 2 becomes 01 DA. Bits above the given width are
// dropped.
void put(std::array<std::uint8_t, kSgiHeaderSize>& bytes, std::size_t offset, std::uint32_t value, std::size_t width) {
  for (std::size_t k = 0; k < width; ++k) bytes[offset + k] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - k)));
}

}  // namespace

// Assembling each number from its bytes gives the same result on machines of either byte order,
// which copying the block over the struct would not.
SgiHeader sgi_header_from_bytes(HeaderBytes bytes) {
  SgiHeader header{};
  header.magic = word_at(bytes, 0);
  header.storage = bytes[2];
  header.bytesPerChannel = bytes[3];
  header.dimension = word_at(bytes, 4);
  header.width = word_at(bytes, 6);
  header.height = word_at(bytes, 8);
  header.channels = word_at(bytes, 10);
  header.minimum = number_at(bytes, 12);
  header.maximum = number_at(bytes, 16);
  std::copy_n(bytes.begin() + 20, header.reserved.size(), header.reserved.begin());
  std::copy_n(bytes.begin() + 24, header.name.size(), header.name.begin());
  header.colourMap = number_at(bytes, 104);
  std::copy_n(bytes.begin() + 108, header.unused.size(), header.unused.begin());
  return header;
}

std::array<std::uint8_t, kSgiHeaderSize> sgi_header_bytes(const SgiHeader& header) {
  std::array<std::uint8_t, kSgiHeaderSize> bytes{};
  put(bytes, 0, header.magic, 2);
  bytes[2] = header.storage;
  bytes[3] = header.bytesPerChannel;
  put(bytes, 4, header.dimension, 2);
  put(bytes, 6, header.width, 2);
  put(bytes, 8, header.height, 2);
  put(bytes, 10, header.channels, 2);
  put(bytes, 12, header.minimum, 4);
  put(bytes, 16, header.maximum, 4);
  std::copy(header.reserved.begin(), header.reserved.end(), bytes.begin() + 20);
  std::copy(header.name.begin(), header.name.end(), bytes.begin() + 24);
  put(bytes, 104, header.colourMap, 4);
  std::copy(header.unused.begin(), header.unused.end(), bytes.begin() + 108);
  return bytes;
}

// Width and height are not tested, so a true answer does not prove that the picture has any
// pixels.
bool sgi_header_recognised(const SgiHeader& header) {
  if (header.magic != kSgiMagic || header.storage > kSgiRunLength) return false;
  if (header.bytesPerChannel != 1 && header.bytesPerChannel != 2) return false;
  if (header.dimension < 1 || header.dimension > 3) return false;
  if (header.colourMap == kSgiMapDithered) return header.channels == 1;
  if (header.colourMap != kSgiMapNormal) return false;
  if (header.dimension == 2) return header.channels == 1;
  // Two channels, or more than four, have no place in a picture.
  return header.channels == 3 || header.channels == 4 || (header.dimension == 1 && header.channels == 1);
}

// With 1-byte samples, 83 0A 0B 0C 02 FF 00 unpacks to 0A 0B 0C FF FF: three literals, a run of
// two, the end. When false is returned, the span may already be partly overwritten.
bool sgi_unpack_row(std::span<const std::uint8_t> packed, std::size_t bytesPerChannel, std::span<std::uint8_t> samples) {
  std::size_t at = 0, filled = 0;
  // The low byte of a two-byte count is the count.
  while (at + bytesPerChannel <= packed.size()) {
    const std::uint8_t count = packed[at + bytesPerChannel - 1];
    at += bytesPerChannel;
    const std::size_t n = count & 0x7F;
    // A count whose low seven bits are 0 ends the row, whatever its top bit says; bytes behind it
    // are ignored.
    if (n == 0) return filled == samples.size();
    // Neither this subtraction nor the ones from packed.size() can wrap, because filled and at are
    // only moved on after these tests.
    if (n > samples.size() - filled) return false;
    if ((count & 0x80) != 0) {
      if (n * bytesPerChannel > packed.size() - at) return false;
      for (std::size_t k = 0; k < n; ++k) samples[filled + k] = packed[at + k * bytesPerChannel];
      at += n * bytesPerChannel;
    } else {
      if (bytesPerChannel > packed.size() - at) return false;
      std::fill_n(samples.begin() + static_cast<std::ptrdiff_t>(filled), n, packed[at]);
      at += bytesPerChannel;
    }
    filled += n;
  }
  // Rows whose bytes end without the closing count are taken when they are whole.
  return filled == samples.size();
}

void sgi_pack_row(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out) {
  std::size_t at = 0;
  while (at < row.size()) {
    std::size_t run = 1;
    while (at + run < row.size() && row[at + run] == row[at]) ++run;
    if (run >= 2) {
      const std::uint8_t value = row[at];
      at += run;
      // Stopping below 128 leaves a rest of 1 to 127, so no packet gets the count 0 that would end
      // the row: 300 equal bytes become 127, 127 and 46.
      while (run >= 128) {
        out.insert(out.end(), {127, value});
        run -= 127;
      }
      out.insert(out.end(), {static_cast<std::uint8_t>(run), value});
      continue;
    }
    // A literal reaches up to where two equal bytes follow each other.
    std::size_t end = at + 1;
    while (end < row.size() && !(end + 1 < row.size() && row[end] == row[end + 1])) ++end;
    while (at < end) {
      const std::size_t chunk = std::min<std::size_t>(end - at, 127);
      // The count must fit in seven bits beside the flag: 200 literals go out as 127 behind FF and
      // 73 behind C9.
      out.push_back(static_cast<std::uint8_t>(0x80 | chunk));
      out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(at), row.begin() + static_cast<std::ptrdiff_t>(at + chunk));
      at += chunk;
    }
  }
  // An empty row still gets this byte, so each packed row is at least one byte long.
  out.push_back(0);
}

}  // namespace pixvert
