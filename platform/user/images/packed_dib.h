// Bitmaps as files and resources keep a DIB: the header, its colour table or masks, then the
// pixels. Before GDI sees one, its header is checked against what the bytes hold, and it is
// copied to aligned memory (a file puts the header at an odd offset).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "win/bitmap.h"

namespace norv::platform::images {

class PackedDib {
 public:
  const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(storage_.data()); }
  const void* bits() const { return reinterpret_cast<const std::uint8_t*>(storage_.data()) + bits_at_; }
  std::size_t bits_size() const { return bits_size_; }
  // The colour table, empty above 8 bits a pixel; changed before GDI sees the DIB.
  std::span<RGBQUAD> colours() {
    return {reinterpret_cast<RGBQUAD*>(reinterpret_cast<std::uint8_t*>(storage_.data()) + colours_at_), colour_count_};
  }

  // `table` holds the header and what follows it before the pixels; `pixels` the rows. Nullopt
  // when the header is none that GDI draws (the colour table, masks or rows cut short, sizes
  // out of range, compressed rows).
  static std::optional<PackedDib> make(std::span<const std::uint8_t> table, std::span<const std::uint8_t> pixels);

 private:
  std::vector<std::uint32_t> storage_;
  std::size_t bits_at_ = 0;
  std::size_t colours_at_ = 0;
  std::size_t colour_count_ = 0;
  std::size_t bits_size_ = 0;
};

// The DIB of a bitmap resource, or of a .bmp file (its pixels where the file header says).
std::optional<PackedDib> dib_from_resource(std::span<const std::uint8_t> data);
std::optional<PackedDib> dib_from_bmp_file(std::span<const std::uint8_t> file);

}  // namespace norv::platform::images
