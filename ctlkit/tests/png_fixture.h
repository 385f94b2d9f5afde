// Grey and palette PNG files written byte by byte, for the tests of the pictures that such files
// make (the picture library writes only 24- and 32-bit PNG files).
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ctlkit::test {

struct PngColour {
  std::uint8_t red, green, blue;
};

namespace png_detail {

inline void Put32(std::string& out, std::uint32_t value) {
  for (int shift : {24, 16, 8, 0}) out += char((value >> shift) & 0xFF);
}

inline void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, std::uint32_t(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  Put32(out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

}  // namespace png_detail

// A PNG of colour type 0 (grey) or 3 (palette) at `depth` bits: `values` holds one value (grey
// level or palette index) a pixel, rows from the top; `palette` is written for colour type 3.
inline void WritePng(const std::filesystem::path& path, int width, int height, int colour_type, int depth,
                     const std::vector<std::uint8_t>& values, const std::vector<PngColour>& palette = {}) {
  std::string header;
  png_detail::Put32(header, std::uint32_t(width));
  png_detail::Put32(header, std::uint32_t(height));
  header += char(depth);
  header += char(colour_type);
  header += std::string(3, '\0');
  std::string raw;
  const int per_byte = 8 / depth;
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < width; x += per_byte) {
      std::uint8_t byte = 0;
      for (int i = 0; i < per_byte && x + i < width; ++i)
        byte = std::uint8_t(byte | (values[std::size_t(y * width + x + i)] << (8 - depth * (i + 1))));
      raw += char(byte);
    }
  }
  std::vector<Bytef> packed(compressBound(uLong(raw.size())));
  uLongf size = uLongf(packed.size());
  compress(packed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  std::string file = "\x89PNG\r\n\x1a\n";
  png_detail::Chunk(file, "IHDR", header);
  if (colour_type == 3) {
    std::string entries;
    for (const PngColour& c : palette) entries += {char(c.red), char(c.green), char(c.blue)};
    png_detail::Chunk(file, "PLTE", entries);
  }
  png_detail::Chunk(file, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), size));
  png_detail::Chunk(file, "IEND", "");
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << file;
}

}  // namespace ctlkit::test
