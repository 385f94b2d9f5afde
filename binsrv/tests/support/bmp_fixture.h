// A 24-bit BMP file of one shade, as a file's bytes, for tests that need pictures on disk.
#pragma once

#include <cstdint>
#include <algorithm>
#include <string>

namespace binsrv::test {

inline std::string bmp_file(int width, int height, std::uint8_t shade) {
  const int stride = (width * 3 + 3) & ~3;
  std::string bytes(54 + std::size_t(stride) * std::size_t(height), char(shade));
  std::fill(bytes.begin(), bytes.begin() + 54, '\0');
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, std::uint32_t(bytes.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, std::uint32_t(width));
  put32(22, std::uint32_t(height));
  bytes[26] = 1;
  bytes[28] = 24;
  return bytes;
}

}  // namespace binsrv::test
