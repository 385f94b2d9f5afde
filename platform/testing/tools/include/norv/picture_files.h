// BMP and PNM picture files for tests, benchmarks and checks: fixtures written in the plainest
// layouts the suite and the public tools read, and the same files read back as colours.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norv::test {

// A picture as one 0xRRGGBB value a pixel (0xAARRGGBB for 32-bit files), rows from the top.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
  bool operator==(const Picture&) const = default;
};

// The value of pixel (x, y), y from the top: 0xRRGGBB, 0xAARRGGBB for 32 bits, or the index into
// the colour table for 8 bits.
using PixelValue = std::function<std::uint32_t(int x, int y)>;

// How a BMP file stores its pixels: uncompressed, bottom-up, rows padded to four bytes, with a
// 40-byte information header.
struct BmpLayout {
  int bits = 24;  // 8, 24 or 32
  // For 8 bits, the colour table (0xRRGGBB each); empty means 256 greys, index i being (i, i, i).
  std::vector<std::uint32_t> palette;
};

// The bytes of a BMP file of `width` x `height` pixels.
std::string bmp_bytes(int width, int height, const PixelValue& value, const BmpLayout& layout = {});
// The same file written to `path`, its folders made; false when it cannot be written.
bool write_bmp(const std::filesystem::path& path, int width, int height, const PixelValue& value,
               const BmpLayout& layout = {});

// An uncompressed BMP file of 8, 24 or 32 bits, bottom-up or top-down, as colours (8-bit pixels
// through the colour table); nothing when the bytes are no such file or are cut short.
std::optional<Picture> read_bmp(std::string_view bytes);

// A binary PPM ("P6") file of the picture's colours.
std::string ppm_bytes(const Picture& picture);
bool write_ppm(const std::filesystem::path& path, const Picture& picture);

// A binary PBM, PGM or PPM file (P4, P5, P6) with a largest value up to 255, comments allowed
// in the header, as colours scaled to 0..255 (a set PBM bit is black); nothing when the bytes are
// no such file or are cut short.
std::optional<Picture> read_pnm(std::string_view bytes);

// A whole file's bytes; "" when it cannot be read.
std::string read_file_bytes(const std::filesystem::path& path);

}  // namespace norv::test
