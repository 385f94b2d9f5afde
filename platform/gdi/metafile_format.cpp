#include "gdi/metafile_format.h"

namespace gdi::metafile {
namespace {

std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return le16(b, at) | (static_cast<std::uint32_t>(le16(b, at + 2)) << 16);
}

// Records of a real metafile are far smaller; this bounds the work a hostile file can ask for.
constexpr std::size_t kMaxRecords = 4'000'000;

}  // namespace

std::optional<Loaded> load(std::span<const std::uint8_t> file) {
  if (file.size() >= 4 && le32(file, 0) == 0x9AC6CDD7u) {
    if (file.size() < kPlaceableHeaderSize) return std::nullopt;
    file = file.subspan(kPlaceableHeaderSize);
  }
  if (file.size() < kHeaderSize) return std::nullopt;
  std::uint16_t type = le16(file, 0);
  std::uint16_t header_words = le16(file, 2);
  std::uint16_t version = le16(file, 4);
  if ((type != 1 && type != 2) || header_words != kHeaderSize / 2) return std::nullopt;
  if (version != 0x0100 && version != 0x0300) return std::nullopt;

  // The header's total size and largest record are often wrong in files written by careless
  // programs; only the record chain itself is trusted, and it must end in place.
  std::size_t offset = kHeaderSize;
  for (std::size_t count = 0; count < kMaxRecords; ++count) {
    if (file.size() - offset < kRecordHeaderSize) return std::nullopt;
    std::size_t size = static_cast<std::size_t>(le32(file, offset)) * 2;
    std::uint16_t function = le16(file, offset + 4);
    if (size < kRecordHeaderSize || size > file.size() - offset) return std::nullopt;
    offset += size;
    if (function == kEndOfFile) {
      Loaded loaded;
      loaded.bytes.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(offset));
      loaded.object_count = le16(file, 10);
      return loaded;
    }
  }
  return std::nullopt;
}

}  // namespace gdi::metafile
