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
  if (binsrv::ParseRawPiconFile(bytes, &raw) && raw.pixels.size() != 64u * 48u * 3u) std::abort();
  return 0;
}
