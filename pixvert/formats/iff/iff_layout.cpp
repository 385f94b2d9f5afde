/*
 * Turns the big-endian bytes of an interleaved-bitmap file into host values and back, and steps
 * through its chunks. The byte helpers index without a range check, so their callers establish the
 * range: the header and head functions take spans of fixed extent, and the walker tests for 8
 * remaining bytes before it reads a chunk head. The loader checks a chunk's size before it passes
 * the header bytes here, and the saver writes the array that comes back unchanged.
 */
#include "pixvert/formats/iff/iff_layout.h"

#include <algorithm>

#include "pixvert/pixel_format.h"

namespace pixvert {
namespace {

std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

std::uint32_t long_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return std::uint32_t{word_at(bytes, offset)} << 16 | word_at(bytes, offset + 2);
}

void put_word(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value >> 8);
  bytes[offset + 1] = static_cast<std::uint8_t>(value);
}

}  // namespace

IffBitmapHeader iff_header_from_bytes(std::span<const std::uint8_t, kIffBitmapHeaderSize> bytes) {
  IffBitmapHeader h;
  h.width = word_at(bytes, 0);
  h.height = word_at(bytes, 2);
  // The cast brings back the sign: 0xFFFF in the file becomes -1.
  h.x = static_cast<std::int16_t>(word_at(bytes, 4));
  h.y = static_cast<std::int16_t>(word_at(bytes, 6));
  h.planes = bytes[8];
  h.masking = bytes[9];
  h.compression = bytes[10];
  h.pad = bytes[11];
  h.transparent = word_at(bytes, 12);
  h.xAspect = bytes[14];
  h.yAspect = bytes[15];
  h.pageWidth = static_cast<std::int16_t>(word_at(bytes, 16));
  h.pageHeight = static_cast<std::int16_t>(word_at(bytes, 18));
  return h;
}

std::array<std::uint8_t, kIffBitmapHeaderSize> iff_header_bytes(const IffBitmapHeader& h) {
  std::array<std::uint8_t, kIffBitmapHeaderSize> bytes{};
  put_word(bytes, 0, h.width);
  put_word(bytes, 2, h.height);
  put_word(bytes, 4, static_cast<std::uint16_t>(h.x));
  put_word(bytes, 6, static_cast<std::uint16_t>(h.y));
  bytes[8] = h.planes;
  bytes[9] = h.masking;
  bytes[10] = h.compression;
  bytes[11] = h.pad;
  put_word(bytes, 12, h.transparent);
  bytes[14] = h.xAspect;
  bytes[15] = h.yAspect;
  put_word(bytes, 16, static_cast<std::uint16_t>(h.pageWidth));
  put_word(bytes, 18, static_cast<std::uint16_t>(h.pageHeight));
  return bytes;
}

bool iff_head_recognised(std::span<const std::uint8_t, kIffFormHeadSize> head) {
  return long_at(head, 0) == kIffForm && long_at(head, 8) == kIffIlbm;
}

std::optional<IffChunk> IffChunkWalker::next() {
  // The size test comes first because position_ can lie one past the end, after an odd chunk that
  // closes the file without its pad byte; the unsigned subtraction would then wrap to a huge
  // value.
  if (file_.size() < position_ || file_.size() - position_ < 8) return std::nullopt;
  const std::uint32_t id = long_at(file_, position_);
  const std::uint32_t length = long_at(file_, position_ + 4);
  const std::size_t start = position_ + 8;
  // A stated length of 100 with 30 bytes left gives data of 30 while length stays 100, and the
  // loader tells a cut chunk by that difference.
  const std::size_t held = std::min<std::size_t>(length, file_.size() - start);
  // The pad byte after an odd length; past the file's end the walk simply stops.
  position_ = start + held + (length % 2);
  return IffChunk{id, length, file_.subspan(start, held)};
}

// Counts such as 0 or 10 also come out as PF_RGB24, so the loader turns them away before it asks.
std::uint32_t iff_produced_format(std::uint32_t planes) {
  if (planes >= 1 && planes <= 8) return PF_PAL8;
  if (planes == 32) return PF_RGBA32;
  return PF_RGB24;
}

}  // namespace pixvert
