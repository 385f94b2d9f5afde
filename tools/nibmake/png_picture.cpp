/*
 * Decodes a PNG file with libpng's simplified API in two steps, the header first and the pixels
 * second, so that the buffer can be sized between them.
 */
#include "png_picture.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace nibmake {

bool ReadPng(const std::filesystem::path& path, RgbaPicture* picture, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    *error = path.string() + ": " + image.message;
    return false;
  }
  // Must come before PNG_IMAGE_SIZE and the second read, which both go by it.
  image.format = PNG_FORMAT_RGBA;
  picture->width = int(image.width);
  picture->height = int(image.height);
  picture->rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr) == 0) {
    *error = path.string() + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace nibmake
