// Pictures for the bitmap tests: a PNM reader and writer for the outside tools' input and
// output, and the colours a Dib holds at a pixel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "foundation/dib.h"
#include "norv/picture_files.h"

namespace dibtest {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // rows from the top
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Binary PBM, PGM and PPM (P4, P5, P6) with a maximum value up to 255.
inline std::optional<Picture> parse_pnm(const std::string& data) {
  const std::optional<norv::test::Picture> read = norv::test::read_pnm(data);
  if (!read) return std::nullopt;
  Picture p{read->width, read->height, {}};
  for (const std::uint32_t c : read->pixels) p.pixels.push_back({int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)});
  return p;
}

inline void write_ppm(const std::filesystem::path& path, const Picture& p) {
  norv::test::Picture picture{p.width, p.height, {}};
  for (const Rgb& c : p.pixels) picture.pixels.push_back(std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | std::uint32_t(c.b));
  norv::test::write_ppm(path, picture);
}

// A picture with many distinct colours, an odd width (so rows have padding) and no symmetry.
inline Picture sample_picture(int width = 23, int height = 7) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.pixels.push_back({(x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * 91 + y * 29 + 7) % 256});
  return p;
}

// The colour a Dib holds at (x, y) from the top, through its colour table at 8 bits and below.
// 16-bit pixels give their 5- or 6-bit components unscaled (see the callers).
inline Rgb dib_colour(const Dib& dib, int x, int y) {
  const std::uint8_t* row = dib.Row(y);
  switch (dib.GetBitCount()) {
    case 1:
    case 4:
    case 8: {
      int bits = dib.GetBitCount();
      int per_byte = 8 / bits;
      int index = (row[x / per_byte] >> (8 - bits * (x % per_byte + 1))) & ((1 << bits) - 1);
      const RGBQUAD& e = dib.GetColourTable()[index];
      return {e.rgbRed, e.rgbGreen, e.rgbBlue};
    }
    case 16: {
      int p = row[2 * x] | (row[2 * x + 1] << 8);
      if (dib.GetInfo()->bmiHeader.biCompression == BI_BITFIELDS) return {p >> 11, (p >> 5) & 63, p & 31};
      return {(p >> 10) & 31, (p >> 5) & 31, p & 31};
    }
    case 24:
      return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    case 32:
      return {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
    default:
      return {-1, -1, -1};
  }
}

}  // namespace dibtest
