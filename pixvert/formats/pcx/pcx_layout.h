// The records of a PC Paintbrush file: a 128-byte header, run-length coded scan lines from the
// top of the picture down (each line the planes one after the other), and for 256-colour
// pictures a marker byte and 256 red, green, blue entries at the end. Numbers are
// little-endian and are read and written byte by byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pixvert {

inline constexpr std::uint8_t kPcxManufacturer = 10;
inline constexpr std::uint8_t kPcxRunLengthEncoding = 1;
inline constexpr std::uint8_t kPcxWrittenVersion = 5;
inline constexpr std::uint8_t kPcxPaletteMarker = 12;
inline constexpr std::size_t kPcxHeaderSize = 128;
inline constexpr std::size_t kPcxEndPaletteSize = 1 + 256 * 3;  // marker and entries

struct PcxHeader {
  std::uint8_t manufacturer;
  std::uint8_t version;
  std::uint8_t encoding;
  std::uint8_t bitsPerPixel;  // per plane
  std::uint16_t xMin, yMin, xMax, yMax;
  std::uint16_t xResolution, yResolution;
  std::array<std::uint8_t, 48> colours;  // 16 entries of red, green, blue
  std::uint8_t reserved;
  std::uint8_t planes;
  std::uint16_t bytesPerLine;  // per plane
  std::uint16_t paletteInfo;
  std::array<std::uint8_t, 58> rest;
};
static_assert(sizeof(PcxHeader) == kPcxHeaderSize);

PcxHeader pcx_header_from_bytes(std::span<const std::uint8_t, kPcxHeaderSize> bytes);
std::array<std::uint8_t, kPcxHeaderSize> pcx_header_bytes(const PcxHeader& header);

// The probe's rule: manufacturer 10, encoding 1, and bits per pixel that the plane count
// allows (1 plane: 1, 2 or 8 bits; 3 planes: 1 or 8; 4 planes: 1).
bool pcx_header_recognised(const PcxHeader& header);

// Whether the header's palette entries and the end-of-file table are meant to be used.
constexpr bool pcx_version_has_palette(std::uint8_t version) {
  return version == 0 || version == 2 || version == 5;
}

// Decodes scan lines one after another; a run that reaches past a line carries on in the
// next, as the coders that wrote such files meant.
class PcxLineDecoder {
 public:
  explicit PcxLineDecoder(std::span<const std::uint8_t> data) : data_(data) {}
  // Fills `line` whole; false when the data ends first.
  bool decode(std::span<std::uint8_t> line);

 private:
  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
  std::size_t pending_ = 0;  // bytes of a run still to give
  std::uint8_t value_ = 0;
};

// Appends `bytes` run-length coded: runs of 2 to 63 equal bytes as a count byte and the value,
// a single byte below 0xC0 as itself, a single higher byte with a count of 1.
void pcx_encode(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);

}  // namespace pixvert
