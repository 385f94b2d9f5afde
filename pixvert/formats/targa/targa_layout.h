// The records of a Targa file: an 18-byte little-endian header, an id field, an optional colour
// map, the pixel data (plain rows, or packets of runs and literal pixels that may cross row
// ends) and an optional 26-byte footer that ends with a signature.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pixvert {

inline constexpr std::size_t kTargaHeaderSize = 18;
inline constexpr std::size_t kTargaFooterSize = 26;
inline constexpr std::string_view kTargaSignature{"TRUEVISION-XFILE.\0", 18};
static_assert(kTargaSignature.size() + 8 == kTargaFooterSize);

inline constexpr std::uint8_t kTargaMapped = 1, kTargaTrueColour = 2, kTargaGrey = 3;
inline constexpr std::uint8_t kTargaRunLength = 8;  // added to the plain types
inline constexpr std::uint8_t kTargaRightToLeft = 0x10, kTargaTopDown = 0x20;

struct TargaHeader {
  std::uint8_t idLength = 0;
  std::uint8_t mapType = 0;
  std::uint8_t imageType = 0;
  std::uint16_t mapFirst = 0;
  std::uint16_t mapLength = 0;
  std::uint8_t mapEntryBits = 0;
  std::uint16_t xOrigin = 0;
  std::uint16_t yOrigin = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t depth = 0;
  std::uint8_t descriptor = 0;

  bool run_length() const { return (imageType & kTargaRunLength) != 0; }
  bool has_map() const { return mapType != 0; }
  std::uint32_t map_entry_bytes() const { return (mapEntryBits + 7u) / 8u; }
  std::uint32_t map_bytes() const { return has_map() ? std::uint32_t{mapLength} * map_entry_bytes() : 0; }
  std::uint32_t pixel_offset() const { return static_cast<std::uint32_t>(kTargaHeaderSize) + idLength + map_bytes(); }
};

TargaHeader targa_header_from_bytes(std::span<const std::uint8_t, kTargaHeaderSize> bytes);
std::array<std::uint8_t, kTargaHeaderSize> targa_header_bytes(const TargaHeader& header);

// The probe's rule: a known image type (the colour-mapped ones with a map), a known map entry
// size and pixel depth.
bool targa_header_recognised(const TargaHeader& header);

// Whether the pixels can be placed in a picture: colour-mapped and grey files of 1, 4 or 8
// bits, true colour of 8, 15, 16, 24 or 32, and run-length data only in whole bytes a pixel.
bool targa_pixels_placeable(const TargaHeader& header);

// The footer's two offsets when `tail` (a file's last 26 bytes) ends with the signature.
struct TargaFooter {
  std::uint32_t extensionOffset;
  std::uint32_t developerOffset;
};
std::optional<TargaFooter> targa_footer_from_bytes(std::span<const std::uint8_t, kTargaFooterSize> tail);
std::array<std::uint8_t, kTargaFooterSize> targa_footer_bytes();

// Bytes of pixel data: up to the first area the footer names, else up to the footer or the
// file's end; 0 when the areas lie before the pixels.
std::uint64_t targa_pixel_data_size(const TargaHeader& header, std::uint64_t fileSize,
                                    const std::optional<TargaFooter>& footer);

// Bytes a pixel takes in the file (1 for depths below 8, 2 for 15 and 16).
constexpr std::uint32_t targa_pixel_bytes(std::uint32_t depth) { return depth <= 8 ? 1 : (depth + 7) / 8; }
// Bytes of one stored row.
constexpr std::uint64_t targa_row_bytes(std::uint64_t width, std::uint32_t depth) {
  return depth < 8 ? (width * depth + 7) / 8 : width * targa_pixel_bytes(depth);
}

// Decodes run-length packets row by row; a packet that holds more pixels than the row needs
// goes on in the next row.
class TargaRunDecoder {
 public:
  TargaRunDecoder(std::span<const std::uint8_t> data, std::size_t pixelBytes)
      : data_(data), pixelBytes_(pixelBytes) {}
  // Fills `row` (a whole number of pixels) whole; false when the packets end first.
  bool decode(std::span<std::uint8_t> row);

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pixelBytes_;
  std::size_t position_ = 0;
  std::size_t pending_ = 0;  // pixels of the current packet still to give
  bool repeating_ = false;   // a run: the pixel at value_ again
  std::size_t value_ = 0;    // where the run's pixel is
};

}  // namespace pixvert
