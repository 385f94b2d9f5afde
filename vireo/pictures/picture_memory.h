#pragma once
// 24-bit pictures as the loader keeps them: bottom-up rows of blue, green, red bytes padded to
// four bytes, and who owns the memory behind them so that every path can give it back.

#include <cstddef>
#include <cstdint>

struct IPixvertImage;
struct IDirectDrawSurface;

namespace vireo {

// How a picture's memory is released.
enum class PictureKind : int {
  kNone = 0,
  kSurface = 1,       // a display surface
  kBlock = 2,         // a block of the system's page allocator
  kLibraryImage = 3,  // a picture-library image object
  kScaledBlock = 4,   // a page block holding decoded or scaled bits
};

// Pictures larger than this on either side are refused before any size is computed from them.
inline constexpr int kMaxPictureSide = 32768;
// Nor may one picture's bits take more than this.
inline constexpr std::uint64_t kMaxPictureBytes = std::uint64_t(1) << 30;

// Bytes per row of a picture: (width x bits + 7) / 8 rounded up to a multiple of 4; 0 when the
// width or depth is out of range.
std::uint32_t DibStride(int width, int bitsPerPixel);

// One committed, zero-filled block of stride x height + 4 bytes; null when the size is out of
// range or the system refuses.
std::uint8_t* AllocDibBits(int width, int height, int bitsPerPixel);
void FreeDibBits(void* bits);

// The blocks AllocDibBits has given out in this process and their bytes: what loads cost in
// fresh memory, which the system clears and faults in page by page.
struct DibBlockCount {
  std::uint64_t blocks = 0;
  std::uint64_t bytes = 0;
};
DibBlockCount DibBlocksAllocated();

struct Picture24 {
  std::uint8_t* bits = nullptr;  // first row in memory (the bottom row of the picture)
  int width = 0;
  int height = 0;
  int stride = 0;
  PictureKind kind = PictureKind::kNone;
  void* holder = nullptr;  // the image, surface or block the bits belong to
  int bitsPerPixel = 24;

  std::size_t SpanBytes() const {
    return height <= 0 ? 0 : std::size_t(height - 1) * std::size_t(stride) + std::size_t(width) * 3;
  }
};

// Releases what the picture holds by its kind and leaves it empty.
void FreePicture(Picture24& picture);

// A picture that owns a fresh page block of its size (kind 4); false when it cannot be made.
bool AllocPicture24(Picture24& picture, int width, int height);

}  // namespace vireo
