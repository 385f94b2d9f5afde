#include "formats/png/png_codec.h"

namespace pixvert {
namespace {

IPixvertStream* stream_of(png_structp png) { return static_cast<IPixvertStream*>(png_get_io_ptr(png)); }

void read_from_stream(png_structp png, png_bytep data, png_size_t length) {
  DWORD count = static_cast<DWORD>(length);
  if (length > 0xFFFFFFFFu || FAILED(stream_of(png)->Read(data, &count)) || count != length)
    png_error(png, "Read Error");
}

void write_to_stream(png_structp png, png_bytep data, png_size_t length) {
  DWORD count = static_cast<DWORD>(length);
  if (length > 0xFFFFFFFFu || FAILED(stream_of(png)->Write(data, &count)) || count != length)
    png_error(png, "Write Error");
}

void flush_stream(png_structp png) { stream_of(png)->Flush(); }

}  // namespace

std::recursive_mutex& png_codec_lock() {
  static std::recursive_mutex lock;
  return lock;
}

void png_bind_stream_reader(png_structp png, IPixvertStream* stream) {
  png_set_read_fn(png, stream, read_from_stream);
}

void png_bind_stream_writer(png_structp png, IPixvertStream* stream) {
  png_set_write_fn(png, stream, write_to_stream, flush_stream);
}

PngReader::PngReader() {
  png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png != nullptr) info = png_create_info_struct(png);
}

PngReader::~PngReader() {
  if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
}

PngWriter::PngWriter() {
  png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png != nullptr) info = png_create_info_struct(png);
}

PngWriter::~PngWriter() {
  if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
}

}  // namespace pixvert
