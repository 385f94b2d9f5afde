/*
 * Checks device-independent bitmaps from resources and .bmp files and copies them into one aligned
 * buffer for GDI. Both dib_from functions use table_size to find where the header and its table
 * end, then pass that part and the pixels to PackedDib::make. There the header is measured again
 * and pixel_size tells how many bytes of rows must be present. pixel_size relies on the ranges
 * table_size has checked, so it must run second. Failures answer nullopt and leave the last error
 * to the caller.
 */
#include "user/images/packed_dib.h"

#include <cstring>

namespace norv::platform::images {
namespace {

constexpr std::int64_t kLargestSide = 32768;
constexpr std::uint64_t kLargestPixels = std::uint64_t{1} << 30;

// Builds little-endian values from single bytes, so the data may be unaligned. Neither reader
// checks bounds; callers compare sizes first.
std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) { return std::uint32_t(b[at] | b[at + 1] << 8); }
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

// The bytes from the header's start to the pixels, or 0 for a header GDI does not draw.
std::size_t table_size(std::span<const std::uint8_t> header) {
  // Must come first, as the reads below go as far as byte 35.
  if (header.size() < sizeof(BITMAPINFOHEADER)) return 0;
  std::uint32_t size = u32(header, 0), compression = u32(header, 16), used = u32(header, 32);
  auto width = std::int32_t(u32(header, 4)), height = std::int32_t(u32(header, 8));
  std::uint32_t planes = u16(header, 12), bits = u16(header, 14);
  if (size < sizeof(BITMAPINFOHEADER) || size > 1024 || width <= 0 || width > kLargestSide || height == 0 ||
      height < -kLargestSide || height > kLargestSide || planes != 1)
    return 0;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
  if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bits == 16 || bits == 32))) return 0;
  std::size_t total = size;
  // A 40-byte header is followed by three 4-byte masks; longer headers hold them inside their own
  // size.
  if (compression == BI_BITFIELDS && size == sizeof(BITMAPINFOHEADER)) total += 12;
  // A count of 0, or one above what the depth allows, means a full table: 4 bits with count 0
  // gives 16 entries, so 40 + 64 = 104 bytes.
  if (bits <= 8) total += 4 * std::size_t(used == 0 || used > (1u << bits) ? (1u << bits) : used);
  return total;
}

std::uint64_t pixel_size(std::span<const std::uint8_t> header) {
  auto width = std::int64_t(std::int32_t(u32(header, 4))), height = std::int64_t(std::int32_t(u32(header, 8)));
  // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, which take 32 bytes.
  std::uint64_t stride = std::uint64_t((width * u16(header, 14) + 31) / 32 * 4);
  return stride * std::uint64_t(height < 0 ? -height : height);
}

}  // namespace

std::optional<PackedDib> PackedDib::make(std::span<const std::uint8_t> table, std::span<const std::uint8_t> pixels) {
  std::size_t head = table_size(table);
  if (head == 0 || head > table.size()) return std::nullopt;
  std::uint64_t rows = pixel_size(table);
  if (rows > kLargestPixels || rows > pixels.size()) return std::nullopt;
  PackedDib dib;
  // Rounds up to a multiple of 4, so the pixels are aligned even after a header of odd length: 42
  // becomes 44.
  dib.bits_at_ = (head + 3) / 4 * 4;
  dib.bits_size_ = std::size_t(rows);
  // Only 16 and 32 bits carry masks, so below that whatever follows the header is the table.
  dib.colours_at_ = u32(table, 0);
  if (u16(table, 14) <= 8) dib.colour_count_ = (head - dib.colours_at_) / sizeof(RGBQUAD);
  dib.storage_.resize((dib.bits_at_ + dib.bits_size_ + 3) / 4);
  auto* bytes = reinterpret_cast<std::uint8_t*>(dib.storage_.data());
  std::memcpy(bytes, table.data(), head);
  std::memcpy(bytes + dib.bits_at_, pixels.data(), dib.bits_size_);
  return dib;
}

std::optional<PackedDib> dib_from_resource(std::span<const std::uint8_t> data) {
  std::size_t head = table_size(data);
  if (head == 0 || head > data.size()) return std::nullopt;
  // A resource has no file header to say where the rows are, so they start right after the table.
  return PackedDib::make(data.first(head), data.subspan(head));
}

std::optional<PackedDib> dib_from_bmp_file(std::span<const std::uint8_t> file) {
  constexpr std::size_t kFileHeader = sizeof(BITMAPFILEHEADER);
  if (file.size() < kFileHeader || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  std::uint32_t pixels_at = u32(file, 10);
  auto info = file.subspan(kFileHeader);
  std::size_t head = table_size(info);
  // A gap between the table and the pixels is allowed, but pixels that overlap the table or start
  // past the end are refused.
  if (head == 0 || head > info.size() || pixels_at < kFileHeader + head || pixels_at > file.size())
    return std::nullopt;
  return PackedDib::make(info.first(head), file.subspan(pixels_at));
}

}  // namespace norv::platform::images
