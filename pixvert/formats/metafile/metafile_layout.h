// The heads of the two metafile kinds the translator takes: a Windows metafile behind the
// 22-byte placeable header (little-endian, bounding box in metafile units), and an enhanced
// metafile, whose first record holds its frame in 0.01 mm and the size of the device it was
// made for. The picture size a load renders at is worked out from these and the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pixvert {

inline constexpr std::size_t kPlaceableHeaderSize = 22;
// The part of the enhanced header record the size is taken from.
inline constexpr std::size_t kEnhancedHeadSize = 100;
inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr std::uint32_t kEnhancedHeaderType = 1;
inline constexpr std::uint32_t kEnhancedSignature = 0x464D4520;  // " EMF"
inline constexpr std::uint16_t kTwipsPerInch = 1440;
// The size a placeable metafile without a usable box is drawn at.
inline constexpr std::uint16_t kFallbackWidth = 640, kFallbackHeight = 480;
// The most pixels a metafile is drawn into (4096 x 4096, 48 MB at 24 bits). A header of a few
// bytes states the size, so a larger one would cost time and memory out of all proportion to
// the file.
inline constexpr std::uint64_t kLargestDrawnPixels = std::uint64_t{1} << 24;

struct PlaceableHeader {
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint16_t unitsPerInch = 0;  // 0 stands for 1440
  std::uint16_t checksum = 0;

  std::uint16_t units_per_inch() const { return unitsPerInch == 0 ? kTwipsPerInch : unitsPerInch; }
  std::int32_t box_width() const { return right - left; }
  std::int32_t box_height() const { return bottom - top; }
};

struct EnhancedHeader {
  std::uint32_t type = 0;
  std::int32_t frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;  // 0.01 mm
  std::uint32_t signature = 0;
  std::int32_t devicePixelsX = 0, devicePixelsY = 0;
  std::int32_t deviceMillimetresX = 0, deviceMillimetresY = 0;
};

// What the screen reports (GetDeviceCaps) that the sizes depend on.
struct ScreenMetrics {
  int pixelsPerInchX = 96, pixelsPerInchY = 96;  // LOGPIXELSX, LOGPIXELSY
  int millimetresX = 0, millimetresY = 0;        // HORZSIZE, VERTSIZE
  int pixelsX = 0, pixelsY = 0;                  // HORZRES, VERTRES
};

struct PictureSize {
  std::uint32_t width = 0, height = 0;
};

// Whether the first four bytes carry the placeable key.
bool has_placeable_key(std::span<const std::uint8_t> head);
PlaceableHeader placeable_header_from_bytes(std::span<const std::uint8_t, kPlaceableHeaderSize> bytes);
EnhancedHeader enhanced_header_from_bytes(std::span<const std::uint8_t, kEnhancedHeadSize> bytes);
bool enhanced_header_recognised(const EnhancedHeader& header);

// The box at the screen's logical resolution, rounded down; 640 x 480 when either side comes
// out 0. Nothing for sides beyond any picture.
std::optional<PictureSize> placeable_picture_size(const PlaceableHeader& header, const ScreenMetrics& screen);
// The frame at the resolution of the device the file was made for, or of the screen when the
// file names none; nothing when neither is known or a side is beyond any picture.
std::optional<PictureSize> enhanced_picture_size(const EnhancedHeader& header, const ScreenMetrics& screen);

// The XOR of the ten 16-bit words before the checksum.
std::uint16_t placeable_checksum(std::span<const std::uint8_t, kPlaceableHeaderSize> bytes);
// The header a save writes: key, a box of `right` x `bottom` units at 1440 a inch, checksum.
std::array<std::uint8_t, kPlaceableHeaderSize> placeable_header_bytes(std::uint16_t right, std::uint16_t bottom);

// A picture's size in twips at the screen's logical resolution, both sides scaled by one
// factor when either would not fit the header's signed 16-bit box, so that the ratio stays.
struct TwipsBox {
  std::uint16_t width = 0, height = 0;
};
TwipsBox twips_box(std::uint32_t width, std::uint32_t height, const ScreenMetrics& screen);

}  // namespace pixvert
