// The records of a Sun raster file: a 32-byte header of eight big-endian 32-bit numbers, an
// optional colour map (all red values, then green, then blue) and the rows from the top of the
// picture down, each padded to a whole number of 16-bit words. Numbers are read and written
// byte by byte, most significant first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pixvert {

inline constexpr std::uint32_t kSunRasterMagic = 0x59A66A95;
inline constexpr std::size_t kSunRasterHeaderSize = 32;
inline constexpr std::uint32_t kSunTypeOld = 0, kSunTypeStandard = 1, kSunTypeByteEncoded = 2, kSunTypeRgb = 3;
inline constexpr std::uint32_t kSunMapNone = 0, kSunMapRgb = 1;
inline constexpr std::uint8_t kSunRunMarker = 0x80;

struct SunRasterHeader {
  std::uint32_t magic;
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t depth;
  std::uint32_t length;  // of the pixel data; not relied on when reading
  std::uint32_t type;
  std::uint32_t mapType;
  std::uint32_t mapLength;  // in bytes
};
static_assert(sizeof(SunRasterHeader) == kSunRasterHeaderSize);

SunRasterHeader sun_header_from_bytes(std::span<const std::uint8_t, kSunRasterHeaderSize> bytes);
std::array<std::uint8_t, kSunRasterHeaderSize> sun_header_bytes(const SunRasterHeader& header);

// The probe's rule: the magic number, a known type, depth 1, 8, 24 or 32, and a colour map
// that fits the depth (none, two entries for depth 1, 1 to 256 entries for depth 8).
bool sun_header_recognised(const SunRasterHeader& header);

// Bytes of one stored row: the row's bits rounded up to whole 16-bit words.
constexpr std::uint64_t sun_row_bytes(std::uint64_t width, std::uint32_t depth) {
  return (width * depth + 15) / 16 * 2;
}

// Decodes the byte-encoded stream row after row; a run that reaches past a row's end goes on
// in the next.
class SunRunDecoder {
 public:
  explicit SunRunDecoder(std::span<const std::uint8_t> data) : data_(data) {}
  // Fills `row` whole; false when the codes end first.
  bool decode(std::span<std::uint8_t> row);

 private:
  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
  std::size_t pending_ = 0;  // copies of value_ still to give
  std::uint8_t value_ = 0;
};

// Appends one row byte-encoded: runs of equal bytes as the marker, count - 1 and the value
// (at most 255 copies a code), other bytes as themselves, a lone marker byte as marker, 0.
void sun_encode_row(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out);

}  // namespace pixvert
