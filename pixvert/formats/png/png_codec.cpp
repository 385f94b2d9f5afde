#include "pixvert/formats/png/png_codec.h"

#include <cstdlib>

#include "pixvert/core/format_base/translator_checks.h"

namespace pixvert {
namespace {

IPixvertStream* stream_of(png_structp png) { return static_cast<IPixvertStream*>(png_get_io_ptr(png)); }

// The library needs every byte it asks for; a stream answers a short read with the bytes it had.
void read_from_stream(png_structp png, png_bytep data, png_size_t length) {
  DWORD count = static_cast<DWORD>(length);
  if (length > 0xFFFFFFFFu) png_error(png, "Read Error");
  stream_of(png)->Read(data, &count);
  if (count != length) png_error(png, "Read Error: the file ends early");
}

void write_to_stream(png_structp png, png_bytep data, png_size_t length) {
  DWORD count = static_cast<DWORD>(length);
  if (length > 0xFFFFFFFFu || FAILED(stream_of(png)->Write(data, &count)) || count != length)
    png_error(png, "Write Error");
}

void flush_stream(png_structp png) { stream_of(png)->Flush(); }

const char* file_of(png_structp png) { return static_cast<const char*>(png_get_error_ptr(png)); }

[[noreturn]] void report_error(png_structp png, png_const_charp message) {
  refuse_for_library(E_FAIL, file_of(png), "PNG", message);
  png_longjmp(png, 1);
}

void report_warning(png_structp png, png_const_charp message) {
  note_library_warning(file_of(png), "PNG", message);
}

void* error_pointer(const char* file) { return const_cast<char*>(file); }

// The library's memory: no single block beyond kLargestPngChunk. The chunk limit alone is a
// benign error the library reads past; a refused block makes it skip the chunk instead.
png_voidp allocate(png_structp, png_alloc_size_t size) {
  return size <= kLargestPngChunk ? std::malloc(size) : nullptr;
}
void release(png_structp, png_voidp block) { std::free(block); }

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

PngReader::PngReader(const char* file) {
  png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, error_pointer(file), report_error, report_warning,
                                 nullptr, allocate, release);
  if (png == nullptr) return;
  png_set_user_limits(png, kLargestPictureSide, kLargestPictureSide);
  png_set_chunk_malloc_max(png, kLargestPngChunk);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // Mutated files keep their chunks' old checksums; let them past the first chunk.
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#endif
  info = png_create_info_struct(png);
}

PngReader::~PngReader() {
  if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
}

PngWriter::PngWriter(const char* file) {
  png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error_pointer(file), report_error, report_warning);
  if (png != nullptr) info = png_create_info_struct(png);
}

PngWriter::~PngWriter() {
  if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
}

}  // namespace pixvert
