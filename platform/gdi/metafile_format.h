// The byte layout of Windows metafiles: the optional placeable header, the metafile header and
// the record chain. Checking happens once, when a metafile is loaded; the player then walks
// records whose lengths are known to fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gdi::metafile {

inline constexpr std::size_t kPlaceableHeaderSize = 22;
inline constexpr std::size_t kHeaderSize = 18;       // 9 words
inline constexpr std::size_t kRecordHeaderSize = 6;  // size in words (4 bytes), function (2)
inline constexpr std::uint16_t kEndOfFile = 0x0000;

struct Loaded {
  std::vector<std::uint8_t> bytes;  // header and records, without a placeable header
  std::uint16_t object_count = 0;   // size of the object table the records may use
};

// Checks the header and that every record's length lies within the file and the chain ends
// with the end-of-file record; what follows it is dropped. Nothing on failure.
std::optional<Loaded> load(std::span<const std::uint8_t> file);

// One record: its function number and its parameters as 16-bit little-endian words.
class Record {
 public:
  Record(std::uint16_t function, std::span<const std::uint8_t> params)
      : function_(function), params_(params) {}
  std::uint16_t function() const { return function_; }
  std::size_t words() const { return params_.size() / 2; }
  std::span<const std::uint8_t> bytes_from(std::size_t word) const {
    return word * 2 <= params_.size() ? params_.subspan(word * 2) : std::span<const std::uint8_t>{};
  }
  // Out-of-range reads answer 0; callers check words() before they rely on a value.
  std::uint16_t u16(std::size_t word) const {
    if (word * 2 + 1 >= params_.size()) return 0;
    return static_cast<std::uint16_t>(params_[word * 2] | (params_[word * 2 + 1] << 8));
  }
  int i16(std::size_t word) const { return static_cast<std::int16_t>(u16(word)); }
  std::uint32_t u32(std::size_t word) const {
    return u16(word) | (static_cast<std::uint32_t>(u16(word + 1)) << 16);
  }

 private:
  std::uint16_t function_;
  std::span<const std::uint8_t> params_;
};

// Walks the records of a loaded metafile (stopping before the end-of-file record).
template <typename Visit>
void for_each_record(std::span<const std::uint8_t> bytes, Visit&& visit) {
  std::size_t offset = kHeaderSize;
  while (offset + kRecordHeaderSize <= bytes.size()) {
    auto le32 = [&](std::size_t at) {
      return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                        (static_cast<std::uint32_t>(bytes[at + 3]) << 24));
    };
    std::size_t size = static_cast<std::size_t>(le32(offset)) * 2;
    auto function = static_cast<std::uint16_t>(bytes[offset + 4] | (bytes[offset + 5] << 8));
    if (function == kEndOfFile || size < kRecordHeaderSize || size > bytes.size() - offset) return;
    visit(Record(function, bytes.subspan(offset + kRecordHeaderSize, size - kRecordHeaderSize)));
    offset += size;
  }
}

}  // namespace gdi::metafile
