// Fuzz target for what binsrv2's picon store reads from users' files: the 24-bit bitmap of a
// "NorvUI\Picon" stream or a look file's "_picon.bmp" (its headers alone, as the look file is
// read, and whole), and the raw picon file "601".
#include <cstdint>
#include <cstdlib>
#include <span>

#include "foundation/picon_bitmap.h"
#include "picon/picon_sources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto header = norv::foundation::ReadPiconBitmapSize(bytes);
  const auto bitmap = norv::foundation::ParsePiconBitmap(bytes);
  // A whole bitmap is one whose headers are a picon's and whose rows are all there.
  if (bitmap && (!header || bitmap->pixels.size() != std::size_t(header->width) * std::size_t(header->height) * 3))
    std::abort();
  binsrv::Picon24 raw;
  const bool raw_read = binsrv::ParseRawPiconFile(bytes, &raw);
  if (raw_read && raw.pixels.size() != 64u * 48u * 3u) std::abort();

  const bool small = size > 0 && (data[size - 1] & 1) != 0;
  const int width = small ? 24 : 64, height = small ? 18 : 48;
  auto deliver = [&](binsrv::Picon24 picture) {
    if (binsrv::ResizePicon(&picture, width, height) &&
        (picture.width != width || picture.height != height ||
         picture.pixels.size() != std::size_t(width) * std::size_t(height) * 3))
      std::abort();
  };
  if (bitmap) deliver({bitmap->width, bitmap->height, bitmap->pixels});
  if (raw_read) deliver(std::move(raw));
  return 0;
}
