// The class pictures of the look that lookmake writes, drawn from a few shapes: 24-bit pixels
// (blue, green, red), rows top first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lookmake {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width x height x 3
};

// The picture of one class ("image", "folder", "unknown", "link", "music", "audio", "rjv",
// "show") for tiles of `width` x `height`; the link mark is a quarter of the width square.
Picture DrawClassPicture(const std::string& name, int width, int height);

// A class-picture stream: the 16-byte header {1, width, height, 0} and the pixels.
std::vector<std::uint8_t> ClassPictureStream(const Picture& picture);

// A 24-bit bottom-up bitmap file of the picture.
std::vector<std::uint8_t> BitmapFile(const Picture& picture);

}  // namespace lookmake
