// Binary PPM ("P6") pictures for tests that compare with public tools: the plainest format
// they all read and write. Pixels are kept as blue, green, red, rows top to bottom.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "norv/picture_files.h"
#include "zxr/kernels/pixel.h"

namespace zxr::test {

struct Photo {
  int width = 0, height = 0;
  std::vector<Px24> pixels;
};

// An empty photo when the file is no binary PPM.
inline Photo read_ppm(const std::filesystem::path& file) {
  const std::optional<norv::test::Picture> picture = norv::test::read_pnm(norv::test::read_file_bytes(file));
  if (!picture) return {};
  Photo photo{picture->width, picture->height, {}};
  for (const std::uint32_t c : picture->pixels)
    photo.pixels.push_back({std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)});
  return photo;
}

inline void write_ppm(const std::filesystem::path& file, const Photo& photo) {
  norv::test::Picture picture{photo.width, photo.height, {}};
  for (const Px24& p : photo.pixels)
    picture.pixels.push_back(std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b);
  norv::test::write_ppm(file, picture);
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
