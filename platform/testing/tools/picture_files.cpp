/*
 * Builds BMP and PPM files in memory and parses BMP, PBM, PGM and PPM bytes back into colours. The
 * writers compose the whole file as a string, which a shared helper puts on disk after making the
 * folders. The readers work on bytes already in memory: they check the header fields and the
 * length of the raster first, and only then index into the pixels without further length checks.
 * Both BMP directions share the little-endian helpers and the row stride, so a change to either
 * affects writing and reading alike.
 */
#include "norv/picture_files.h"

#include <cctype>
#include <fstream>
#include <iterator>

namespace norv::test {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;

// Overwrites bytes that must already exist, lowest first: 0x1234 in four bytes is 34 12 00 00.
// With a size below four the upper bytes of the value are dropped.
void put_le(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + std::size_t(i)] = char(value >> (8 * i));
}

// Goes from the highest byte down, so the stored bytes blue, green, red come out as 0xRRGGBB. The
// cast to an unsigned byte stops sign extension from spoiling the bits above.
std::uint32_t get_le(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | std::uint8_t(bytes[at + std::size_t(i)]);
  return value;
}

// Whole bytes of a row rounded up to a multiple of four: 46 pixels of 24 bits are 138 bytes and
// take 140.
std::size_t row_stride(int width, int bits) { return (std::size_t(width) * std::size_t(bits) / 8 + 3) / 4 * 4; }

// An error while making the folders is ignored because opening the file then fails, and the failed
// stream makes the final flush answer false.
bool write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out.flush());
}

}  // namespace

std::string bmp_bytes(int width, int height, const PixelValue& value, const BmpLayout& layout) {
  const int bits = layout.bits;
  std::vector<std::uint32_t> palette = layout.palette;
  if (bits == 8 && palette.empty())
    for (std::uint32_t i = 0; i < 256; ++i) palette.push_back(i << 16 | i << 8 | i);
  // Must come before the offset is worked out, as a table given for 24 or 32 bits would otherwise
  // push the pixels back.
  if (bits != 8) palette.clear();
  const std::size_t stride = row_stride(width, bits);
  const std::size_t image = stride * std::size_t(height);
  const std::size_t offset = kHeadersSize + 4 * palette.size();
  // The zero fill supplies what is not written below: the compression field (0, uncompressed), the
  // reserved fields and the padding at the end of each row.
  std::string bytes(offset + image, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  put_le(bytes, 2, std::uint32_t(bytes.size()), 4);
  put_le(bytes, 10, std::uint32_t(offset), 4);
  put_le(bytes, 14, std::uint32_t(kInfoHeaderSize), 4);
  put_le(bytes, 18, std::uint32_t(width), 4);
  put_le(bytes, 22, std::uint32_t(height), 4);
  put_le(bytes, 26, 1, 2);
  put_le(bytes, 28, std::uint32_t(bits), 2);
  put_le(bytes, 34, std::uint32_t(image), 4);
  // A full table is left uncounted, as most writers leave it.
  put_le(bytes, 46, palette.size() == 256 ? 0 : std::uint32_t(palette.size()), 4);
  for (std::size_t i = 0; i < palette.size(); ++i) put_le(bytes, kHeadersSize + 4 * i, palette[i] & 0xFFFFFF, 4);
  const int bytes_per_pixel = bits / 8;
  for (int y = 0; y < height; ++y) {
    // The file starts with the bottom row: in a picture of height 3, y = 0 goes to stored row 2.
    const std::size_t row = offset + std::size_t(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x)
      put_le(bytes, row + std::size_t(x) * std::size_t(bytes_per_pixel), value(x, y), bytes_per_pixel);
  }
  return bytes;
}

bool write_bmp(const std::filesystem::path& path, int width, int height, const PixelValue& value,
               const BmpLayout& layout) {
  return write_bytes(path, bmp_bytes(width, height, value, layout));
}

std::optional<Picture> read_bmp(std::string_view bytes) {
  if (bytes.size() < kHeadersSize || bytes.substr(0, 2) != "BM") return std::nullopt;
  // The size check above covers the fixed offsets up to byte 53, so these reads need no checks of
  // their own.
  const std::uint32_t offset = get_le(bytes, 10, 4);
  const std::uint32_t header_size = get_le(bytes, 14, 4);
  const auto width = std::int32_t(get_le(bytes, 18, 4));
  const auto stored_height = std::int32_t(get_le(bytes, 22, 4));
  const int bits = int(get_le(bytes, 28, 2));
  // Headers longer than 40 bytes pass, since their first 40 bytes have the same layout. A
  // compression field other than 0 is refused, which includes 32-bit files with channel masks.
  if (header_size < kInfoHeaderSize || get_le(bytes, 30, 4) != 0) return std::nullopt;
  if (bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  // Sides are limited to 65536. The lower bound on the stored height also keeps the most negative
  // integer away from the negation below, which would overflow.
  if (width <= 0 || stored_height == 0 || width > 1 << 16 || stored_height > 1 << 16 || stored_height < -(1 << 16))
    return std::nullopt;
  const int height = stored_height < 0 ? -stored_height : stored_height;
  std::vector<std::uint32_t> palette;
  if (bits == 8) {
    // A count of 0 stands for the full 256 entries, and a larger count is cut to what an 8-bit
    // index can reach.
    std::uint32_t entries = get_le(bytes, 46, 4);
    if (entries == 0 || entries > 256) entries = 256;
    const std::size_t table = kFileHeaderSize + header_size;
    if (table + 4 * std::size_t(entries) > bytes.size()) return std::nullopt;
    for (std::uint32_t i = 0; i < entries; ++i) palette.push_back(get_le(bytes, table + 4 * i, 3));
  }
  const std::size_t stride = row_stride(width, bits);
  // Dividing the bytes left by the stride avoids a product that could overflow, and the stride is
  // at least 4 because the width is positive. The last row must have its padding too.
  if (offset > bytes.size() || (bytes.size() - offset) / stride < std::size_t(height)) return std::nullopt;
  Picture picture{width, height, {}};
  picture.pixels.reserve(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    // A negative stored height means that the top row comes first, so only positive heights are
    // flipped.
    const std::size_t row = offset + std::size_t(stored_height < 0 ? y : height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t stored = get_le(bytes, row + std::size_t(x) * std::size_t(bits / 8), bits / 8);
      // With a table shorter than 256 entries a pixel can point past its end; the whole file is
      // then refused.
      if (bits == 8 && stored >= palette.size()) return std::nullopt;
      picture.pixels.push_back(bits == 8 ? palette[stored] : stored);
    }
  }
  return picture;
}

// Rows follow each other without padding, and the top byte of a 32-bit colour is dropped.
std::string ppm_bytes(const Picture& picture) {
  std::string bytes = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
  for (const std::uint32_t colour : picture.pixels) {
    bytes += char(colour >> 16);
    bytes += char(colour >> 8);
    bytes += char(colour);
  }
  return bytes;
}

bool write_ppm(const std::filesystem::path& path, const Picture& picture) {
  return write_bytes(path, ppm_bytes(picture));
}

std::optional<Picture> read_pnm(std::string_view bytes) {
  std::size_t pos = 2;
  // A header number, after white space and comment lines.
  auto number = [&]() -> std::optional<int> {
    while (pos < bytes.size()) {
      if (bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(bytes[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
    long value = 0;
    const std::size_t start = pos;
    // The bound inside the loop stops a long run of digits before it can overflow; the test below
    // then refuses the number.
    while (pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos])) && value <= 1 << 20)
      value = value * 10 + (bytes[pos++] - '0');
    if (pos == start || value > 1 << 20) return std::nullopt;
    return int(value);
  };
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '4' && bytes[1] != '5' && bytes[1] != '6'))
    return std::nullopt;
  const char kind = bytes[1];
  // The two numbers are read in the order they are declared, width first, each moving `pos` along.
  const auto width = number(), height = number();
  if (!width || !height || *width == 0 || *height == 0) return std::nullopt;
  int largest = 1;
  if (kind != '4') {
    const auto given = number();
    if (!given || *given == 0 || *given > 255) return std::nullopt;
    largest = *given;
  }
  // Exactly one white-space byte is skipped, because the next one may already be pixel data that
  // happens to look like a space or a newline.
  if (pos >= bytes.size() || !std::isspace(static_cast<unsigned char>(bytes[pos]))) return std::nullopt;
  ++pos;  // the one white-space byte before the raster
  const std::size_t channels = kind == '6' ? 3 : 1;
  // PBM rows pack eight pixels to a byte and start on a new byte: a width of 10 takes 2 bytes.
  const std::size_t row = kind == '4' ? (std::size_t(*width) + 7) / 8 : std::size_t(*width) * channels;
  if ((bytes.size() - pos) / row < std::size_t(*height)) return std::nullopt;
  // Stretches 0..largest to 0..255 in whole numbers: with a largest value of 15, 7 becomes 7 * 255
  // / 15 = 119.
  auto scaled = [largest](std::uint8_t v) { return std::uint32_t(largest == 255 ? v : v * 255 / largest); };
  Picture picture{*width, *height, {}};
  picture.pixels.reserve(std::size_t(*width) * std::size_t(*height));
  for (int y = 0; y < *height; ++y) {
    const std::size_t start = pos + std::size_t(y) * row;
    for (int x = 0; x < *width; ++x) {
      if (kind == '4') {
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
        const bool black = std::uint8_t(bytes[start + std::size_t(x) / 8]) >> (7 - x % 8) & 1;
        picture.pixels.push_back(black ? 0 : 0xFFFFFF);
      } else if (kind == '5') {
        const std::uint32_t v = scaled(std::uint8_t(bytes[start + std::size_t(x)]));
        picture.pixels.push_back(v << 16 | v << 8 | v);
      } else {
        const std::size_t at = start + std::size_t(x) * 3;
        picture.pixels.push_back(scaled(std::uint8_t(bytes[at])) << 16 | scaled(std::uint8_t(bytes[at + 1])) << 8 |
                                 scaled(std::uint8_t(bytes[at + 2])));
      }
    }
  }
  return picture;
}

std::string read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace norv::test
