#pragma once
// BMP files of the displayed frame: the writer, and the picture icon made from the screen.

#include <cstdint>

#include "base/engine_palette.h"
#include "win/ddraw.h"

namespace vireo {

#pragma pack(push, 1)
struct BmpFileHeader {
  char magic[2];
  std::uint32_t fileSize;
  std::uint16_t reserved1;
  std::uint16_t reserved2;
  std::uint32_t bitsOffset;
};
struct BmpInfoHeader {
  std::uint32_t size;
  std::int32_t width;
  std::int32_t height;
  std::uint16_t planes;
  std::uint16_t bitsPerPixel;
  std::uint32_t compression;
  std::uint32_t imageSize;
  std::int32_t xResolution;
  std::int32_t yResolution;
  std::uint32_t coloursUsed;
  std::uint32_t coloursImportant;
};
#pragma pack(pop)
static_assert(sizeof(BmpFileHeader) == 14);
static_assert(sizeof(BmpInfoHeader) == 40);

// Writes bottom-up rows (stride rounded up to 4 bytes) with a palette of 2^bits entries when one
// is given below 24 bits. The file is written under a temporary name and renamed over `fileName`
// only when every write succeeded.
bool SaveBMPfile(const char* fileName, int width, int height, int bitsPerPixel, const PaletteEntry* palette,
                 const std::uint8_t* bits);

// The displayed 16-bit frame scaled to width x height and saved as a 24-bit BMP.
bool MakeIcon(IDirectDraw* directDraw, IDirectDrawSurface* primary, int displayBitsPerPixel, const char* fileName,
              int width, int height);
// The same with the engine's display and current play depth.
bool MakeIcon(const char* fileName, int width, int height);

}  // namespace vireo
