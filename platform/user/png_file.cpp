// PNG files of desktop images: written row by row straight from the pixels, read through
// libpng's simplified API.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <system_error>

#include "norv/desktop_test.h"

namespace norv::desktop {

namespace {

// libpng reports a failure by jumping back to the setjmp, so this frame holds nothing that has a
// destructor.
bool write_png(std::FILE* file, png_uint_32 width, png_uint_32 height, const std::uint32_t* pixels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  // Frames are saved while a show plays: speed counts for more than the last tenth of the size.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  // The 0x00RRGGBB words go to libpng as they lie in memory; it drops the unused byte itself.
  if constexpr (std::endian::native == std::endian::little) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  } else {
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
  }
  for (png_uint_32 y = 0; y < height; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + std::size_t(y) * width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool save_png(const Image& image, const std::filesystem::path& path) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < std::size_t(image.width) * std::size_t(image.height))
    return false;
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  bool written = write_png(file, png_uint_32(image.width), png_uint_32(image.height), image.pixels.data());
  written = std::fclose(file) == 0 && written;
  std::error_code error;
  if (written) std::filesystem::rename(temporary, path, error);
  if (written && !error) return true;
  std::filesystem::remove(temporary, error);
  return false;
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
