// The records of an interleaved-bitmap file: a "FORM" of type "ILBM" whose chunks (identifier,
// big-endian length, data, a pad byte after odd lengths) carry the bitmap header "BMHD", the
// colour map "CMAP" and the pixel rows "BODY": each line the rows of planes 0 to P-1, then a
// mask row when masking is 1, from the top of the picture down.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pixvert {

inline constexpr std::size_t kIffFormHeadSize = 12;  // "FORM", length, "ILBM"
inline constexpr std::size_t kIffBitmapHeaderSize = 20;
inline constexpr std::uint8_t kIffMaskRows = 1;

constexpr std::uint32_t iff_id(const char (&text)[5]) {
  return std::uint32_t{static_cast<std::uint8_t>(text[0])} << 24 | std::uint32_t{static_cast<std::uint8_t>(text[1])} << 16 |
         std::uint32_t{static_cast<std::uint8_t>(text[2])} << 8 | static_cast<std::uint8_t>(text[3]);
}
inline constexpr std::uint32_t kIffForm = iff_id("FORM"), kIffIlbm = iff_id("ILBM"), kIffBmhd = iff_id("BMHD"),
                               kIffCmap = iff_id("CMAP"), kIffBody = iff_id("BODY");

struct IffBitmapHeader {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint8_t planes = 0;
  std::uint8_t masking = 0;
  std::uint8_t compression = 0;
  std::uint8_t pad = 0;
  std::uint16_t transparent = 0;
  std::uint8_t xAspect = 0;
  std::uint8_t yAspect = 0;
  std::int16_t pageWidth = 0;
  std::int16_t pageHeight = 0;
};

IffBitmapHeader iff_header_from_bytes(std::span<const std::uint8_t, kIffBitmapHeaderSize> bytes);
std::array<std::uint8_t, kIffBitmapHeaderSize> iff_header_bytes(const IffBitmapHeader& header);

// Whether a file's first 12 bytes open a "FORM" of type "ILBM".
bool iff_head_recognised(std::span<const std::uint8_t, kIffFormHeadSize> head);

// Bytes of one plane row: the width's bits rounded up to whole 16-bit words.
constexpr std::size_t iff_row_bytes(std::size_t width) { return ((width + 15) >> 3) & ~std::size_t{1}; }

// The chunks of a file held in memory, one after the other from the end of the form head; a
// chunk whose data reach past the file is given with what the file holds of it.
struct IffChunk {
  std::uint32_t id;
  std::uint32_t length;               // as the file states it
  std::span<const std::uint8_t> data;  // what the file holds of it
};
class IffChunkWalker {
 public:
  explicit IffChunkWalker(std::span<const std::uint8_t> file) : file_(file), position_(kIffFormHeadSize) {}
  std::optional<IffChunk> next();

 private:
  std::span<const std::uint8_t> file_;
  std::size_t position_;
};

// The picture format a load produces for a plane count: a palette for 1 to 8 planes, else
// full colour (with alpha for 32 planes, which no load takes).
std::uint32_t iff_produced_format(std::uint32_t planes);

}  // namespace pixvert
