/*
 * Reads and writes the big-endian records of a picture file and decides which pixel maps can be
 * drawn and in what memory format. PictCursor checks the remaining length before every read, and
 * pict_read_pixmap is built on it; pict_frame_from_head works on a head of fixed size and needs no
 * cursor. A read made of several words can fail halfway with the cursor already moved, so a caller
 * has to give up on false and not try again from there.
 */
#include "pixvert/formats/pict/pict_layout.h"

#include "pixvert/pixel_format.h"

namespace pixvert {
namespace {

// High byte first, unlike PCX: 0x01 0x40 is 320. It checks no bounds; the callers make sure two
// bytes are there.
std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

// Moves `at` along with each write, so the order of the calls is the layout of the record.
template <std::size_t N>
void put_word(std::array<std::uint8_t, N>& bytes, std::size_t& at, std::uint16_t value) {
  bytes[at++] = static_cast<std::uint8_t>(value >> 8);
  bytes[at++] = static_cast<std::uint8_t>(value);
}

template <std::size_t N>
void put_number(std::array<std::uint8_t, N>& bytes, std::size_t& at, std::uint32_t value) {
  put_word(bytes, at, static_cast<std::uint16_t>(value >> 16));
  put_word(bytes, at, static_cast<std::uint16_t>(value));
}

}  // namespace

bool PictCursor::byte(std::uint8_t& value) {
  if (position_ >= data_.size()) return false;
  value = data_[position_++];
  return true;
}

bool PictCursor::word(std::uint16_t& value) {
  // Comparing the remaining length, and not position_ + 2, keeps the sum from overflowing; the
  // first test keeps the subtraction from wrapping.
  if (position_ > data_.size() || data_.size() - position_ < 2) return false;
  value = word_at(data_, position_);
  position_ += 2;
  return true;
}

bool PictCursor::number(std::uint32_t& value) {
  std::uint16_t high = 0, low = 0;
  if (!word(high) || !word(low)) return false;
  value = std::uint32_t{high} << 16 | low;
  return true;
}

// The order in the file is top, left, bottom, right. The words are signed, so 0xFFF6 is -10, and
// `value` is written only when all four were read.
bool PictCursor::rect(PictRect& value) {
  std::uint16_t t = 0, l = 0, b = 0, r = 0;
  if (!word(t) || !word(l) || !word(b) || !word(r)) return false;
  value = PictRect{static_cast<std::int16_t>(t), static_cast<std::int16_t>(l), static_cast<std::int16_t>(b),
                   static_cast<std::int16_t>(r)};
  return true;
}

bool PictCursor::skip(std::uint64_t count) { return take(count).has_value(); }

// Compares the full 64-bit count before narrowing it, so an oversized length from the file fails
// and leaves the position alone. The span is a view into the cursor's data, not a copy, and must
// not outlive it.
std::optional<std::span<const std::uint8_t>> PictCursor::take(std::uint64_t count) {
  if (position_ > data_.size() || data_.size() - position_ < count) return std::nullopt;
  const auto bytes = data_.subspan(position_, static_cast<std::size_t>(count));
  position_ += static_cast<std::size_t>(count);
  return bytes;
}

std::optional<PictRect> pict_frame_from_head(std::span<const std::uint8_t, kPictHeadSize> head) {
  constexpr std::size_t versions = kPictPrefixSize + 10;
  // Both words must match, which is what limits the translator to version 2. The bytes before them
  // are not looked at.
  if (word_at(head, versions) != kPictVersionOp || word_at(head, versions + 2) != kPictVersion2) return std::nullopt;
  const std::span<const std::uint8_t> op = head.subspan(versions + 4, kPictHeaderOpSize);
  if (word_at(op, 0) != kPictHeaderOp) return std::nullopt;
  const auto at = [&](std::size_t offset) { return static_cast<std::int16_t>(word_at(op, offset)); };
  // A -2 marks the header form whose box is plain words. Otherwise the box is four 4-byte
  // fixed-point numbers, and reading just the high word of each drops the fraction: 100.5 gives
  // 100.
  if (at(2) == -2) return PictRect{at(14), at(16), at(18), at(20)};
  // The older header: a fixed-point box, left, top, right, bottom; whole parts taken.
  return PictRect{at(10), at(6), at(18), at(14)};
}

// `withBase` tells whether the record starts with the base address; without it that field keeps
// its default. On false the pixel map may be partly filled.
bool pict_read_pixmap(PictCursor& cursor, bool withBase, PictPixMap& pixmap) {
  pixmap = PictPixMap{};
  // A record that ends after the bounds has no resolution fields, so it reports 0 for both.
  pixmap.hRes = pixmap.vRes = 0;
  if (withBase && !cursor.number(pixmap.baseAddress)) return false;
  if (!cursor.word(pixmap.rowBytes) || !cursor.rect(pixmap.bounds)) return false;
  // A plain bitmap ends here and still counts as read; pict_pixmap_supported turns it down later.
  if (!pixmap.is_pixmap()) return true;
  // The && chain reads from left to right and stops at the first failure, so its order must stay
  // that of the file.
  return cursor.word(pixmap.version) && cursor.word(pixmap.packType) && cursor.number(pixmap.packSize) &&
         cursor.number(pixmap.hRes) && cursor.number(pixmap.vRes) && cursor.word(pixmap.pixelType) &&
         cursor.word(pixmap.pixelSize) && cursor.word(pixmap.componentCount) && cursor.word(pixmap.componentSize) &&
         cursor.number(pixmap.planeBytes) && cursor.number(pixmap.table) && cursor.number(pixmap.reserved);
}

// Writes the fields in the order pict_read_pixmap reads them with the base address, so a change to
// one needs the same change in the other.
std::array<std::uint8_t, kPictPixMapSize> pict_pixmap_bytes(const PictPixMap& p) {
  std::array<std::uint8_t, kPictPixMapSize> bytes{};
  std::size_t at = 0;
  put_number(bytes, at, p.baseAddress);
  put_word(bytes, at, p.rowBytes);
  for (std::int16_t side : {p.bounds.top, p.bounds.left, p.bounds.bottom, p.bounds.right})
    put_word(bytes, at, static_cast<std::uint16_t>(side));
  put_word(bytes, at, p.version);
  put_word(bytes, at, p.packType);
  put_number(bytes, at, p.packSize);
  put_number(bytes, at, p.hRes);
  put_number(bytes, at, p.vRes);
  put_word(bytes, at, p.pixelType);
  put_word(bytes, at, p.pixelSize);
  put_word(bytes, at, p.componentCount);
  put_word(bytes, at, p.componentSize);
  put_number(bytes, at, p.planeBytes);
  put_number(bytes, at, p.table);
  put_number(bytes, at, p.reserved);
  return bytes;
}

bool pict_pixmap_supported(const PictPixMap& p) {
  if (!p.is_pixmap()) return false;
  // Pixels of up to 8 bits must have type 0 and larger ones type 16.
  if (p.pixelType != (p.pixelSize <= 8 ? 0 : 16)) return false;
  switch (p.depth()) {
    // Each depth goes with one packing type. Depths 24 and 32 both store 32-bit pixels and differ
    // only in the component count, 3 or 4.
    case 1: case 2: case 4: case 8: return p.pixelSize == p.depth() && p.packType == 0;
    case 15: return p.pixelSize == 16 && p.packType == 3;
    case 24: return p.pixelSize == 32 && p.packType == 4 && p.componentCount == 3;
    case 32: return p.pixelSize == 32 && p.packType == 4 && p.componentCount == 4;
    default: return false;
  }
}

// Depths 1 and 2 are widened to a byte per pixel, while 4 keeps its packed form. A depth outside
// the list gives 0, which stands for no format.
std::uint32_t pict_produced_format(int depth) {
  switch (depth) {
    case 1: case 2: case 8: return PF_PAL8;
    case 4: return PF_PAL4;
    case 15: return PF_RGB555;
    case 24: return PF_RGB24;
    case 32: return PF_RGBA32;
    default: return 0;
  }
}

}  // namespace pixvert
