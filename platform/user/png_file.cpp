// PNG files of desktop images through libpng's simplified API.
#include <png.h>

#include <cstdio>
#include <system_error>

#include "norv/desktop_test.h"

namespace norv::desktop {

bool save_png(const Image& image, const std::filesystem::path& path) {
  if (image.width <= 0 || image.height <= 0) return false;
  std::vector<png_byte> rgb(std::size_t(image.width) * std::size_t(image.height) * 3);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    std::uint32_t p = image.pixels[i];
    rgb[i * 3] = png_byte(p >> 16);
    rgb[i * 3 + 1] = png_byte(p >> 8);
    rgb[i * 3 + 2] = png_byte(p);
  }
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = png_uint_32(image.width);
  out.height = png_uint_32(image.height);
  out.format = PNG_FORMAT_RGB;
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  if (!png_image_write_to_file(&out, temporary.c_str(), 0, rgb.data(), 0, nullptr)) return false;
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

bool load_png(const std::filesystem::path& path, Image* image) {
  png_image in{};
  in.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&in, path.c_str())) return false;
  in.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(in));
  if (!png_image_finish_read(&in, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&in);
    return false;
  }
  image->width = int(in.width);
  image->height = int(in.height);
  image->pixels.resize(std::size_t(in.width) * in.height);
  for (std::size_t i = 0; i < image->pixels.size(); ++i)
    image->pixels[i] = (std::uint32_t(rgb[i * 3]) << 16) | (std::uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
  return true;
}

}  // namespace norv::desktop
