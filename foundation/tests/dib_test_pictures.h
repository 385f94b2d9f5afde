// Pictures for the bitmap tests: a PNM reader and writer for the outside tools' input and
// output, and the colours a Dib holds at a pixel.
#pragma once

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "foundation/dib.h"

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
  std::size_t pos = 0;
  auto token = [&]() -> std::optional<int> {
    while (pos < data.size()) {
      if (data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(data[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
    std::size_t start = pos;
    while (pos < data.size() && std::isdigit(static_cast<unsigned char>(data[pos]))) ++pos;
    if (start == pos) return std::nullopt;
    return std::stoi(data.substr(start, pos - start));
  };
  if (data.size() < 2 || data[0] != 'P') return std::nullopt;
  char kind = data[1];
  pos = 2;
  auto w = token(), h = token();
  if (!w || !h) return std::nullopt;
  int max = 1;
  if (kind != '4') {
    auto m = token();
    if (!m || *m > 255) return std::nullopt;
    max = *m;
  }
  ++pos;  // the one whitespace byte before the raster
  Picture p{*w, *h, {}};
  auto scale = [&](int v) { return max == 255 ? v : v * 255 / max; };
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (kind == '6') {
        if (pos + 3 > data.size()) return std::nullopt;
        p.pixels.push_back({scale(std::uint8_t(data[pos])), scale(std::uint8_t(data[pos + 1])), scale(std::uint8_t(data[pos + 2]))});
        pos += 3;
      } else if (kind == '5') {
        if (pos + 1 > data.size()) return std::nullopt;
        int v = scale(std::uint8_t(data[pos++]));
        p.pixels.push_back({v, v, v});
      } else if (kind == '4') {
        std::size_t row_bytes = (static_cast<std::size_t>(p.width) + 7) / 8;
        std::size_t at = pos + row_bytes * y + x / 8;
        if (at >= data.size()) return std::nullopt;
        int v = (std::uint8_t(data[at]) >> (7 - x % 8)) & 1 ? 0 : 255;  // 1 is black
        p.pixels.push_back({v, v, v});
      } else {
        return std::nullopt;
      }
    }
  }
  return p;
}

inline void write_ppm(const std::filesystem::path& path, const Picture& p) {
  std::string header = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  for (const Rgb& c : p.pixels) {
    bytes.push_back(static_cast<std::uint8_t>(c.r));
    bytes.push_back(static_cast<std::uint8_t>(c.g));
    bytes.push_back(static_cast<std::uint8_t>(c.b));
  }
  write_bytes(path, bytes);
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
