// Reads a PNG into 8-bit RGBA rows, top row first, for the build's art tools.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nibmake {

struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, rows packed
};

// False with a message in *error when the file is not a readable PNG.
bool ReadPng(const std::filesystem::path& path, RgbaPicture* picture, std::string* error);

}  // namespace nibmake
