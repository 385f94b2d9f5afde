/*
 * Hands out and takes back the page blocks that hold picture bits, and releases a picture by the
 * kind of owner it records. Sizes go through DibStride first, so a width, height or depth out of
 * range ends as a null block. Two process-wide counters grow with each block given out and are not
 * lowered on release.
 */
#include "pictures/picture_memory.h"

#include <atomic>

#include "pixvert/image.h"
#include "win/ddraw.h"
#include "win/memory.h"

namespace vireo {
namespace {

std::atomic<std::uint64_t> blocksAllocated{0};
std::atomic<std::uint64_t> bytesAllocated{0};

}  // namespace

// A 5-pixel row at 24 bits takes 15 bytes and is padded to 16.
std::uint32_t DibStride(int width, int bitsPerPixel) {
  if (width <= 0 || width > kMaxPictureSide || bitsPerPixel <= 0 || bitsPerPixel > 32) return 0;
  const std::uint64_t bytes = (std::uint64_t(width) * std::uint64_t(bitsPerPixel) + 7) / 8;
  return std::uint32_t((bytes + 3) & ~std::uint64_t(3));
}

std::uint8_t* AllocDibBits(int width, int height, int bitsPerPixel) {
  const std::uint32_t stride = DibStride(width, bitsPerPixel);
  if (stride == 0 || height <= 0 || height > kMaxPictureSide) return nullptr;
  // Computed in 64 bits because 32768 x 32768 at 32 bits is 2^32 bytes, which would wrap to 0 in
  // 32 bits and pass the limit below.
  const std::uint64_t size = std::uint64_t(stride) * std::uint64_t(height) + 4;
  if (size > kMaxPictureBytes) return nullptr;
  auto* bits = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, SIZE_T(size), MEM_COMMIT, PAGE_READWRITE));
  if (bits) {
    blocksAllocated.fetch_add(1, std::memory_order_relaxed);
    bytesAllocated.fetch_add(size, std::memory_order_relaxed);
  }
  return bits;
}

DibBlockCount DibBlocksAllocated() {
  return {blocksAllocated.load(std::memory_order_relaxed), bytesAllocated.load(std::memory_order_relaxed)};
}

void FreeDibBits(void* bits) {
  // MEM_RELEASE needs size 0 and the block's base address, so callers pass the holder, not a
  // `bits` pointer that cropping has moved.
  if (bits) VirtualFree(bits, 0, MEM_RELEASE);
}

void FreePicture(Picture24& picture) {
  switch (picture.kind) {
    case PictureKind::kSurface:
      if (picture.holder) static_cast<IDirectDrawSurface*>(picture.holder)->Release();
      break;
    case PictureKind::kLibraryImage:
      if (picture.holder) static_cast<IPixvertImage*>(picture.holder)->Release();
      break;
    case PictureKind::kBlock:
    case PictureKind::kScaledBlock:
      FreeDibBits(picture.holder);
      break;
    case PictureKind::kNone:
      break;
  }
  // Clearing the kind and holder makes a second call harmless.
  picture = Picture24{};
}

bool AllocPicture24(Picture24& picture, int width, int height) {
  std::uint8_t* bits = AllocDibBits(width, height, 24);
  if (!bits) return false;
  // The old contents are overwritten without being released, so pass an empty picture; on failure
  // it is left untouched.
  picture = Picture24{bits, width, height, int(DibStride(width, 24)), PictureKind::kScaledBlock, bits};
  return true;
}

}  // namespace vireo
