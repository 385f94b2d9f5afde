// What the translator reads of a TIFF directory, and how its pixels are placed into a
// picture: which picture format a file loads as and which path fills it.
#pragma once

#include <cstdint>

#include <tiffio.h>

namespace pixvert {

// How the rows of a file reach the picture's memory.
enum class TiffPlacement {
  Bilevel,     // 1-bit samples, each pixel widened to a 4-bit index
  TwoBit,      // 2-bit samples, each pixel widened to a 4-bit index
  CopyRows,    // 4- or 8-bit samples, the rows copied as they are
  Rgb,         // 8-bit red, green, blue (and a fourth sample), reordered to blue, green, red
  RgbaReader,  // libtiff's RGBA reader decodes the whole picture into 32-bit pixels
  Refused,     // nothing can place these pixels
};

struct TiffLayout {
  std::uint32_t width = 0;
  std::uint32_t length = 0;
  std::uint16_t bitsPerSample = 0;  // as the file says (0 when it says nothing usable)
  std::uint16_t samplesTag = 1;     // the samples-per-pixel tag
  std::uint32_t samples = 1;        // scanline size / width, at least 1
  std::uint32_t bits = 0;           // bits per sample, or derived from the scanline when 0
  std::uint16_t photometric = 0;
  std::uint16_t compression = 1;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::uint32_t rowsPerStrip = 0;   // at least 1, at most the length
  std::uint64_t scanline = 0;       // bytes of one decoded row

  std::uint32_t total_bits() const { return samples * bits; }
};

// Reads the fields of the current directory. False when the file has no usable width,
// length or scanline.
bool read_tiff_layout(TIFF* tiff, TiffLayout* layout);

// The picture format that a number of bits per pixel maps to: 1 to 4 → 4-bit palette,
// 8 → 8-bit palette, 15 or 16 → 5-5-5, 32 → 32-bit, anything else 24-bit.
std::uint32_t tiff_format_for_bits(std::uint32_t totalBits);

// The path that fills the picture. Rows the strip paths could not place exactly (16-bit
// samples, separate planes, odd sample counts) go to the RGBA reader when libtiff can decode
// them, so nothing is ever read or written past a row.
TiffPlacement tiff_placement(TIFF* tiff, const TiffLayout& layout);

// The picture format a load produces for a placement.
std::uint32_t tiff_produced_format(const TiffLayout& layout, TiffPlacement placement);

}  // namespace pixvert
