// PNG files of desktop images: written by hand around a fast whole-buffer deflate (frames are
// captured while shows play, so speed counts for more than the last bytes), read through
// libpng's simplified API.
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <system_error>

#include "norv/desktop_test.h"
#include "norv/host_temporary_file.h"
#include "user/png_library.h"

namespace norv::desktop {

namespace {

// The fastest level: on photographs shown at 16 bits it is twice as fast as zlib's level 1 and
// its output is smaller.
constexpr int kDeflateLevel = 1;

struct CompressorFree {
  void operator()(libdeflate_compressor* compressor) const { deflate_calls()->free_compressor(compressor); }
};

// What a thread that writes pictures keeps between them, so that a frame allocates nothing.
// Made only where libdeflate could be loaded.
struct PngScratch {
  explicit PngScratch(const DeflateCalls& calls) : compressor(calls.alloc_compressor(kDeflateLevel)) {}
  std::unique_ptr<libdeflate_compressor, CompressorFree> compressor;
  std::vector<std::uint8_t> rows;
  std::vector<std::uint8_t> file;
};

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

// A chunk: its data's length, type, data, and the CRC of type and data.
void put_chunk(const DeflateCalls& calls, std::vector<std::uint8_t>& out, const char (&type)[5],
               std::span<const std::uint8_t> data) {
  put_be32(out, std::uint32_t(data.size()));
  const std::size_t typed = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, std::uint32_t(calls.crc32(0, out.data() + typed, out.size() - typed)));
}

// The whole file of an 8-bit RGB picture, unfiltered rows, into `scratch.file`.
bool encode_png(const DeflateCalls& calls, const Image& image, PngScratch& scratch) {
  if (!scratch.compressor) return false;
  const std::size_t width = std::size_t(image.width), height = std::size_t(image.height);
  const std::size_t row_bytes = 1 + 3 * width;
  scratch.rows.resize(row_bytes * height);
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = scratch.rows.data() + y * row_bytes;
    *row++ = 0;  // filter type None
    const std::uint32_t* pixels = image.pixels.data() + y * width;
    for (std::size_t x = 0; x < width; ++x, row += 3) {
      row[0] = std::uint8_t(pixels[x] >> 16);
      row[1] = std::uint8_t(pixels[x] >> 8);
      row[2] = std::uint8_t(pixels[x]);
    }
  }
  std::vector<std::uint8_t>& out = scratch.file;
  static constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.assign(kSignature.begin(), kSignature.end());
  std::vector<std::uint8_t> header;
  put_be32(header, std::uint32_t(width));
  put_be32(header, std::uint32_t(height));
  // 8 bits a channel, RGB, deflate, adaptive filtering (each row says its own), no interlace.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  put_chunk(calls, out, "IHDR", header);
  // The compressed rows go straight into the IDAT chunk's place, after its length and type.
  const std::size_t bound = calls.zlib_compress_bound(scratch.compressor.get(), scratch.rows.size());
  const std::size_t chunk = out.size();
  out.resize(chunk + 8 + bound);
  const std::size_t compressed = calls.zlib_compress(scratch.compressor.get(), scratch.rows.data(), scratch.rows.size(),
                                                      out.data() + chunk + 8, bound);
  if (compressed == 0 || compressed > 0x7FFFFFFFu) return false;
  out.resize(chunk + 8 + compressed);
  for (int i = 0; i < 4; ++i) out[chunk + std::size_t(i)] = std::uint8_t(compressed >> (24 - 8 * i));
  std::memcpy(out.data() + chunk + 4, "IDAT", 4);
  put_be32(out, std::uint32_t(calls.crc32(0, out.data() + chunk + 4, 4 + compressed)));
  put_chunk(calls, out, "IEND", {});
  return true;
}

}  // namespace

bool save_png(const Image& image, const std::filesystem::path& path) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < std::size_t(image.width) * std::size_t(image.height))
    return false;
  const DeflateCalls* calls = deflate_calls();
  if (!calls) return false;
  thread_local PngScratch scratch(*calls);
  if (!encode_png(*calls, image, scratch)) return false;
  norv::HostTemporaryFile temporary(path);
  std::FILE* file = temporary.path().empty() ? nullptr : std::fopen(temporary.path().c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(scratch.file.data(), 1, scratch.file.size(), file) == scratch.file.size();
  written = std::fclose(file) == 0 && written;
  return written && temporary.replace(path);
}

bool load_png(const std::filesystem::path& path, Image* image) {
  const PngCalls* calls = png_calls();
  if (!calls) return false;
  png_image in{};
  in.version = PNG_IMAGE_VERSION;
  if (!calls->image_begin_read_from_file(&in, path.c_str())) return false;
  in.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(in));
  if (!calls->image_finish_read(&in, nullptr, rgb.data(), 0, nullptr)) {
    calls->image_free(&in);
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
