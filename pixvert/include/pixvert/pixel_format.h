// Pixel-format codes: one bit per layout; the bit number is the format's index in the
// conversion matrix.
#pragma once

#include <cstdint>

namespace pixvert {

enum PixelFormat : std::uint32_t {
  PF_KEY8 = 0x1,
  PF_KEY10 = 0x2,
  PF_YUV422 = 0x4,
  PF_YUVA4224 = 0x8,
  PF_YUV422_10 = 0x10,
  PF_YUVA4224_10 = 0x20,
  PF_YUV444 = 0x40,
  PF_YUVA4444 = 0x80,
  PF_YUV444_10 = 0x100,
  PF_YUVA4444_10 = 0x200,
  PF_RGB24 = 0x400,
  PF_RGBA32 = 0x800,
  PF_RGB30 = 0x1000,
  PF_RGBA40 = 0x2000,
  PF_PAL8 = 0x4000,
  PF_RGB555 = 0x8000,
  PF_PAL4 = 0x10000,
  PF_YUV422_F1 = 0x20000,
  PF_YUVA4224_F1 = 0x40000,
};
inline constexpr int kPixelFormatCount = 19;

enum class ColourModel : std::uint8_t { Rgb = 1, YCbCr = 2, Key = 8 };
enum class RowOrder : std::uint8_t { BottomUp, OddFieldFirst, EvenFieldFirst };

// What the library knows of one code.
struct PixelFormatTraits {
  std::uint32_t code;
  std::uint8_t significantBits;  // written to biBitCount
  std::uint8_t storageBits;      // the size of the bits follows these
  float bytesPerPixel;           // of the format descriptor
  std::uint8_t components;
  bool hasKey;
  ColourModel model;
  bool dibRows;                  // rows padded to 4 bytes; else packed
  std::uint16_t paletteEntries;  // room in the header: 256 for 0x1, 0x4000 and 0x10000
  std::uint32_t colours;
  RowOrder rowOrder;
};

// The traits of a code, or null when the value is not one of the 19 codes.
const PixelFormatTraits* pixel_format_traits(std::uint32_t code);
// The bit number of a code (0..18), or -1.
int pixel_format_index(std::uint32_t code);

// Bytes of header plus palette for a picture of the code: 1064 with a palette, else 40.
std::uint32_t GetInfoSizeForBitmap(std::uint32_t code);
// Bytes per row: ceil(width x storage bits / 8), padded to 4 for DIB rows; 0 for unknown codes.
std::uint32_t GetImageBytesForFormat(std::uint32_t code, std::int32_t width);
// Bytes of pixel bits: rows x |height|, rounded up to 16; 0 for a zero side or unknown code.
// Sizes that do not fit 32 bits answer 0xFFFFFFFF so callers refuse them rather than wrap.
std::uint32_t GetBitsSizeForFormat(std::uint32_t code, std::int32_t width, std::int32_t height);

}  // namespace pixvert
