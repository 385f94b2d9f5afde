// The records of a version-2 picture file: a 512-byte prefix, the picture size and frame, the
// version opcodes, the 26-byte header opcode record, then 16-bit big-endian opcodes with their
// data, every opcode at an even offset, ending with 0x00FF. Only the pixel-map opcodes carry
// the picture; the others are passed over by their lengths.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pixvert {

inline constexpr std::size_t kPictPrefixSize = 512;
inline constexpr std::size_t kPictHeaderOpSize = 26;
// The prefix, the size and frame, the two version words and the header opcode record.
inline constexpr std::size_t kPictHeadSize = kPictPrefixSize + 10 + 4 + kPictHeaderOpSize;
inline constexpr std::size_t kPictPixMapSize = 50;
inline constexpr std::uint16_t kPictVersionOp = 0x0011, kPictVersion2 = 0x02FF, kPictHeaderOp = 0x0C00;
inline constexpr std::uint16_t kPictEndOp = 0x00FF;
inline constexpr std::uint16_t kPictPackBitsRect = 0x0098, kPictDirectBitsRect = 0x009A;
inline constexpr std::uint16_t kPictIsPixMap = 0x8000, kPictRowBytesMask = 0x3FFF;
inline constexpr std::uint32_t kPict72Dpi = 0x00480000;

struct PictRect {
  std::int16_t top = 0, left = 0, bottom = 0, right = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// A bounded reader of big-endian numbers over a file held in memory.
class PictCursor {
 public:
  explicit PictCursor(std::span<const std::uint8_t> data, std::size_t position = 0) : data_(data), position_(position) {}
  bool byte(std::uint8_t& value);
  bool word(std::uint16_t& value);
  bool number(std::uint32_t& value);
  bool rect(PictRect& value);
  bool skip(std::uint64_t count);
  // The next `count` bytes, passed over.
  std::optional<std::span<const std::uint8_t>> take(std::uint64_t count);
  std::size_t position() const { return position_; }
  void seek(std::size_t position) { position_ = position; }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t position_;
};

// The frame of the picture from the file's head: the header record's source rectangle for the
// extended header (version -2), else its fixed-point bounding box (whole parts).
std::optional<PictRect> pict_frame_from_head(std::span<const std::uint8_t, kPictHeadSize> head);

// The pixel-map record; for a plain bitmap (row bytes bit 15 clear) the fields after the bounds
// stay 0.
struct PictPixMap {
  std::uint32_t baseAddress = 0;
  std::uint16_t rowBytes = 0;
  PictRect bounds;
  std::uint16_t version = 0;
  std::uint16_t packType = 0;
  std::uint32_t packSize = 0;
  std::uint32_t hRes = kPict72Dpi, vRes = kPict72Dpi;
  std::uint16_t pixelType = 0;
  std::uint16_t pixelSize = 0;
  std::uint16_t componentCount = 0;
  std::uint16_t componentSize = 0;
  std::uint32_t planeBytes = 0, table = 0, reserved = 0;

  bool is_pixmap() const { return (rowBytes & kPictIsPixMap) != 0; }
  std::size_t row_bytes() const { return rowBytes & kPictRowBytesMask; }
  // Bits a pixel carries; 0 for counts and sizes no pixel map has.
  int depth() const { return componentCount <= 4 && componentSize <= 32 ? componentCount * componentSize : 0; }
};

// Reads the record from its row-bytes field on (the base address only when `withBase`).
bool pict_read_pixmap(PictCursor& cursor, bool withBase, PictPixMap& pixmap);
// The record's bytes from the base address on (50) or from row bytes on (46).
std::array<std::uint8_t, kPictPixMapSize> pict_pixmap_bytes(const PictPixMap& pixmap);

// Whether the pixel map is one a load can place: pixel type 0 up to 8 bits a pixel, 16 above;
// depths 1, 2, 4, 8 (pixel size equal), 15 (pixel size 16, packed in 16-bit units) and 24 or 32
// (pixel size 32, packed by component).
bool pict_pixmap_supported(const PictPixMap& pixmap);

// The picture format a load produces for a depth; 0 for a depth it cannot.
std::uint32_t pict_produced_format(int depth);

}  // namespace pixvert
