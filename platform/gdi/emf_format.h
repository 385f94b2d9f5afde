// The byte layout of enhanced metafiles: the header record and the record chain. Checking
// happens once, when a file is loaded: the header must be whole and signed, and every record's
// size must be a multiple of four that stays within the file, up to the end-of-file record.
// Records then read their fields through bounds-checked accessors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "win/gdi.h"

namespace gdi::emf {

// Record types the player and the recorder know.
enum Type : std::uint32_t {
  kPolyBezier = 2, kPolygon = 3, kPolyline = 4, kPolyBezierTo = 5, kPolylineTo = 6,
  kPolyPolyline = 7, kPolyPolygon = 8, kSetWindowExt = 9, kSetWindowOrg = 10,
  kSetViewportExt = 11, kSetViewportOrg = 12, kSetBrushOrg = 13, kEndOfFile = 14,
  kSetPixel = 15, kSetMapMode = 17, kSetBkMode = 18, kSetPolyFillMode = 19, kSetRop2 = 20,
  kSetStretchBltMode = 21, kSetTextAlign = 22, kSetTextColor = 24, kSetBkColor = 25,
  kOffsetClipRgn = 26, kMoveTo = 27, kExcludeClipRect = 29, kIntersectClipRect = 30,
  kScaleViewportExt = 31, kScaleWindowExt = 32, kSaveDc = 33, kRestoreDc = 34,
  kSetWorldTransform = 35, kModifyWorldTransform = 36, kSelectObject = 37, kCreatePen = 38,
  kCreateBrush = 39, kDeleteObject = 40, kEllipse = 42, kRectangle = 43, kRoundRect = 44,
  kArc = 45, kChord = 46, kPie = 47, kSelectPalette = 48, kCreatePalette = 49,
  kRealizePalette = 52, kLineTo = 54, kArcTo = 55, kSetArcDirection = 57, kSetMiterLimit = 58,
  kBeginPath = 59, kEndPath = 60, kCloseFigure = 61, kFillPath = 62, kStrokeAndFillPath = 63,
  kStrokePath = 64, kFlattenPath = 65, kSelectClipPath = 67, kAbortPath = 68, kComment = 70, kFillRgn = 71, kInvertRgn = 73, kPaintRgn = 74,
  kExtSelectClipRgn = 75, kBitBlt = 76, kStretchBlt = 77, kSetDiBitsToDevice = 80,
  kStretchDiBits = 81, kCreateFont = 82, kExtTextOutA = 83, kExtTextOutW = 84,
  kPolyBezier16 = 85, kPolygon16 = 86, kPolyline16 = 87, kPolyBezierTo16 = 88,
  kPolylineTo16 = 89, kPolyPolyline16 = 90, kPolyPolygon16 = 91, kCreateMonoBrush = 93,
  kCreateDibPatternBrush = 94, kExtCreatePen = 95, kSetIcmMode = 98,
};
// The header's size before the optional fields that later versions added.
inline constexpr std::size_t kBaseHeaderSize = 88;

struct Loaded {
  std::vector<std::uint8_t> bytes;  // header record to end-of-file record
  ENHMETAHEADER header{};           // fields the file does not have are 0
  std::size_t handles = 1;          // object table size (slot 0 is the metafile itself)
};

std::optional<Loaded> load(std::span<const std::uint8_t> file);

// One record, header (type and size) included: offsets are from the record's start, as the
// file's own offsets are.
class Record {
 public:
  explicit Record(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint32_t type() const { return u32(0); }
  std::size_t size() const { return bytes_.size(); }
  // Whether `count` items of `item` bytes starting at `offset` lie within the record.
  bool holds(std::uint64_t offset, std::uint64_t count = 0, std::uint64_t item = 0) const {
    if (item != 0 && count > (std::uint64_t{1} << 32)) return false;
    return offset <= bytes_.size() && count * item <= bytes_.size() - offset;
  }
  // Out-of-range reads answer 0; callers check holds() before they rely on a value.
  std::uint32_t u32(std::size_t offset) const {
    if (!holds(offset, 1, 4)) return 0;
    std::uint32_t v;
    std::memcpy(&v, bytes_.data() + offset, 4);
    return v;
  }
  std::int32_t i32(std::size_t offset) const { return static_cast<std::int32_t>(u32(offset)); }
  std::int16_t i16(std::size_t offset) const {
    if (!holds(offset, 1, 2)) return 0;
    return static_cast<std::int16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
  }
  float f32(std::size_t offset) const {
    float v = 0;
    if (holds(offset, 1, 4)) std::memcpy(&v, bytes_.data() + offset, 4);
    return v;
  }
  RECT rect(std::size_t offset) const {
    return RECT{i32(offset), i32(offset + 4), i32(offset + 8), i32(offset + 12)};
  }
  // The bytes an offset and size of the record name; empty when they do not fit.
  std::span<const std::uint8_t> slice(std::uint64_t offset, std::uint64_t size) const {
    if (!holds(offset, size, 1)) return {};
    return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Walks the records after the header, stopping before the end-of-file record.
template <typename Visit>
void for_each_record(const Loaded& loaded, Visit&& visit) {
  std::span<const std::uint8_t> bytes = loaded.bytes;
  std::size_t offset = loaded.header.nSize;
  while (offset + 8 <= bytes.size()) {
    std::uint32_t type, size;
    std::memcpy(&type, bytes.data() + offset, 4);
    std::memcpy(&size, bytes.data() + offset + 4, 4);
    if (type == kEndOfFile || size < 8 || size > bytes.size() - offset) return;
    visit(Record(bytes.subspan(offset, size)));
    offset += size;
  }
}

}  // namespace gdi::emf
