// Binary PPM ("P6") pictures for tests that compare with public tools: the plainest format
// they all read and write. Pixels are kept as blue, green, red, rows top to bottom.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zxr/kernels/pixel.h"

namespace zxr::test {

struct Photo {
  int width = 0, height = 0;
  std::vector<Px24> pixels;
};

inline Photo read_ppm(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // "P6", then width, height and the largest value, each possibly after comment lines.
  auto number = [&in] {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    int value = 0;
    in >> value;
    return value;
  };
  std::string magic;
  in >> magic;
  Photo photo;
  if (magic != "P6") return photo;
  photo.width = number();
  photo.height = number();
  number();
  in.get();
  if (photo.width <= 0 || photo.height <= 0) return {};
  photo.pixels.resize(std::size_t(photo.width) * std::size_t(photo.height));
  for (Px24& p : photo.pixels) {
    char rgb[3];
    in.read(rgb, 3);
    p = {std::uint8_t(rgb[2]), std::uint8_t(rgb[1]), std::uint8_t(rgb[0])};
  }
  if (!in) return {};
  return photo;
}

inline void write_ppm(const std::filesystem::path& file, const Photo& photo) {
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << photo.width << ' ' << photo.height << "\n255\n";
  for (const Px24& p : photo.pixels) {
    const char rgb[3] = {char(p.r), char(p.g), char(p.b)};
    out.write(rgb, 3);
  }
}

// Peak signal-to-noise ratio of two pictures of the same size over their three channels, in
// dB (99 when they are equal).
inline double psnr(const std::vector<Px24>& a, const std::vector<Px24>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int d[3] = {a[i].b - b[i].b, a[i].g - b[i].g, a[i].r - b[i].r};
    for (int v : d) sum += double(v * v);
  }
  const double mse = sum / (3.0 * double(a.size()));
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace zxr::test
