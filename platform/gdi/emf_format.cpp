#include "gdi/emf_format.h"

#include <algorithm>

namespace gdi::emf {
namespace {

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Real pictures have far fewer records; this bounds the work a hostile file can ask for.
constexpr std::size_t kMaxRecords = 4'000'000;

}  // namespace

std::optional<Loaded> load(std::span<const std::uint8_t> file) {
  if (file.size() < kBaseHeaderSize) return std::nullopt;
  std::uint32_t header_size = le32(file, 4);
  if (le32(file, 0) != EMR_HEADER || le32(file, 40) != ENHMETA_SIGNATURE) return std::nullopt;
  if (header_size < kBaseHeaderSize || header_size % 4 != 0 || header_size > file.size()) return std::nullopt;

  // The header's byte and record counts are not trusted: the chain itself must end in place.
  std::size_t offset = header_size;
  for (std::size_t count = 0; count < kMaxRecords; ++count) {
    if (file.size() - offset < 8) return std::nullopt;
    std::uint32_t type = le32(file, offset);
    std::uint32_t size = le32(file, offset + 4);
    if (size < 8 || size % 4 != 0 || size > file.size() - offset) return std::nullopt;
    offset += size;
    if (type != kEndOfFile) continue;
    Loaded loaded;
    loaded.bytes.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(offset));
    std::memcpy(&loaded.header, file.data(), std::min<std::size_t>(header_size, sizeof loaded.header));
    if (header_size < sizeof loaded.header) {
      // Fields past the header's own size belong to the first records, not to the header.
      auto* raw = reinterpret_cast<std::uint8_t*>(&loaded.header);
      std::fill(raw + header_size, raw + sizeof loaded.header, std::uint8_t{0});
    }
    loaded.handles = std::max<std::size_t>(loaded.header.nHandles, 1);
    return loaded;
  }
  return std::nullopt;
}

}  // namespace gdi::emf
