/*
 * Turns the leading bytes of both metafile kinds into plain structs, works out from them and the
 * screen's metrics how many pixels to draw, and builds the box and header for a save. Loading runs
 * from bytes to header to size, and an empty optional means that no usable size came out. Saving
 * runs from pixels to a twips box to 22 bytes, with the checksum put in last. The functions share
 * no state, and multi-byte values are put together byte by byte, so alignment and the host's byte
 * order do not matter.
 */
#include "pixvert/formats/metafile/metafile_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pixvert {
namespace {

// Sides beyond this are taken for damage, not for pictures.
constexpr double kLargestSide = 65535;
constexpr std::int32_t kLargestBoxSide = 32767;

// The span's subscript is not relied on for bounds: `at + 1` must lie inside `b`, which the
// fixed-size spans of the header readers ensure.
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  // The high word is widened before the shift; as a promoted int, a word of 0x8000 or more would
  // be shifted into the sign bit.
  return le16(b, at) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16;
}
std::int32_t le32s(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<std::int32_t>(le32(b, at)); }

void put16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t value) {
  b[at] = static_cast<std::uint8_t>(value);
  b[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::optional<std::uint32_t> side(double value) {
  // Written as a negated range test so that NaN is refused too. It also keeps the cast below
  // within range.
  if (!(value >= 1 && value <= kLargestSide)) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

bool has_placeable_key(std::span<const std::uint8_t> head) {
  // The size test comes first, so a file shorter than four bytes is answered with false and not
  // read past its end.
  return head.size() >= 4 && le32(head, 0) == kPlaceableKey;
}

// Takes the fields at their fixed offsets without judging them; the key is has_placeable_key's
// business. The box corners are signed, so 0xFFFF reads as -1.
PlaceableHeader placeable_header_from_bytes(std::span<const std::uint8_t, kPlaceableHeaderSize> bytes) {
  PlaceableHeader header;
  header.left = static_cast<std::int16_t>(le16(bytes, 6));
  header.top = static_cast<std::int16_t>(le16(bytes, 8));
  header.right = static_cast<std::int16_t>(le16(bytes, 10));
  header.bottom = static_cast<std::int16_t>(le16(bytes, 12));
  header.unitsPerInch = le16(bytes, 14);
  header.checksum = le16(bytes, 20);
  return header;
}

EnhancedHeader enhanced_header_from_bytes(std::span<const std::uint8_t, kEnhancedHeadSize> bytes) {
  EnhancedHeader header;
  header.type = le32(bytes, 0);
  header.frameLeft = le32s(bytes, 24);
  header.frameTop = le32s(bytes, 28);
  header.frameRight = le32s(bytes, 32);
  header.frameBottom = le32s(bytes, 36);
  header.signature = le32(bytes, 40);
  header.devicePixelsX = le32s(bytes, 72);
  header.devicePixelsY = le32s(bytes, 76);
  header.deviceMillimetresX = le32s(bytes, 80);
  header.deviceMillimetresY = le32s(bytes, 84);
  return header;
}

bool enhanced_header_recognised(const EnhancedHeader& header) {
  return header.type == kEnhancedHeaderType && header.signature == kEnhancedSignature;
}

std::optional<PictureSize> placeable_picture_size(const PlaceableHeader& header, const ScreenMetrics& screen) {
  const std::int64_t unitsPerInch = header.units_per_inch();
  // Multiplied before dividing, in 64 bits, so only the final result is rounded down: a box of
  // 2000 units at 1440 an inch and 96 pixels an inch gives 133. units_per_inch() is never 0, and
  // abs() accepts a box with swapped corners.
  const std::int64_t width = std::abs(header.box_width()) * std::int64_t{screen.pixelsPerInchX} / unitsPerInch;
  const std::int64_t height = std::abs(header.box_height()) * std::int64_t{screen.pixelsPerInchY} / unitsPerInch;
  if (width <= 0 || height <= 0) return PictureSize{kFallbackWidth, kFallbackHeight};
  const auto w = side(static_cast<double>(width)), h = side(static_cast<double>(height));
  if (!w || !h) return std::nullopt;
  return PictureSize{*w, *h};
}

std::optional<PictureSize> enhanced_picture_size(const EnhancedHeader& header, const ScreenMetrics& screen) {
  // The frame in millimetres, whatever its size: frames of large sheets need all 32 bits.
  const double frameWidth = std::abs(static_cast<double>(header.frameRight) - header.frameLeft) * 0.01;
  const double frameHeight = std::abs(static_cast<double>(header.frameBottom) - header.frameTop) * 0.01;
  double pixelsX = 0, pixelsY = 0, millimetresX = 0, millimetresY = 0;
  // The device is used only when all four values are present, so that pixels of one device are
  // never divided by millimetres of another.
  if (header.devicePixelsX != 0 && header.devicePixelsY != 0 && header.deviceMillimetresX != 0 &&
      header.deviceMillimetresY != 0) {
    pixelsX = header.devicePixelsX;
    pixelsY = header.devicePixelsY;
    millimetresX = header.deviceMillimetresX;
    millimetresY = header.deviceMillimetresY;
  } else if (screen.millimetresX != 0 && screen.millimetresY != 0) {
    // Screen pixel counts of 0 need no test here: the sides then come out 0 and side() refuses
    // them.
    pixelsX = screen.pixelsX;
    pixelsY = screen.pixelsY;
    millimetresX = screen.millimetresX;
    millimetresY = screen.millimetresY;
  } else {
    return std::nullopt;
  }
  // Rounded to the nearest pixel, unlike the placeable size. A frame 5080 units wide is 50.8 mm;
  // on a device of 1920 pixels over 508 mm that makes 192 pixels.
  const auto w = side(std::round(pixelsX * frameWidth / millimetresX));
  const auto h = side(std::round(pixelsY * frameHeight / millimetresY));
  if (!w || !h) return std::nullopt;
  return PictureSize{*w, *h};
}

std::uint16_t placeable_checksum(std::span<const std::uint8_t, kPlaceableHeaderSize> bytes) {
  std::uint16_t sum = 0;
  // Covers bytes 0 to 19 and not the checksum field itself, so a header can be summed before that
  // field is filled in.
  for (std::size_t word = 0; word < 10; ++word) sum ^= le16(bytes, word * 2);
  return sum;
}

std::array<std::uint8_t, kPlaceableHeaderSize> placeable_header_bytes(std::uint16_t right, std::uint16_t bottom) {
  std::array<std::uint8_t, kPlaceableHeaderSize> bytes{};
  put16(bytes, 0, static_cast<std::uint16_t>(kPlaceableKey));
  put16(bytes, 2, static_cast<std::uint16_t>(kPlaceableKey >> 16));
  put16(bytes, 10, right);
  put16(bytes, 12, bottom);
  put16(bytes, 14, kTwipsPerInch);
  // Has to come after the other fields, which it sums. For a box of 1440 x 1440 the equal sides
  // cancel out, leaving 0xCDD7 ^ 0x9AC6 ^ 0x05A0 = 0x52B1.
  put16(bytes, 20, placeable_checksum(bytes));
  return bytes;
}

TwipsBox twips_box(std::uint32_t width, std::uint32_t height, const ScreenMetrics& screen) {
  const std::int64_t ppiX = std::max(screen.pixelsPerInchX, 1), ppiY = std::max(screen.pixelsPerInchY, 1);
  std::int64_t w = std::int64_t{width} * kTwipsPerInch / ppiX;
  std::int64_t h = std::int64_t{height} * kTwipsPerInch / ppiY;
  const std::int64_t larger = std::max(w, h);
  // At 96 pixels an inch, 4000 x 3000 pixels are 60000 x 45000 twips; the larger side becomes
  // exactly 32767 and the other 24575. The floor of 1 keeps a very thin side from being scaled
  // away to 0.
  if (larger > kLargestBoxSide) {
    w = std::max<std::int64_t>(w * kLargestBoxSide / larger, 1);
    h = std::max<std::int64_t>(h * kLargestBoxSide / larger, 1);
  }
  return TwipsBox{static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
}

}  // namespace pixvert
