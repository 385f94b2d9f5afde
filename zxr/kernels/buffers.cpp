/*
 * Hands out zero-filled pixel blocks with room for one row more than asked, and answers null for a
 * refused size or a failed allocation.
 */
#include "buffers.h"

#include <cstdlib>
#include <cstring>

namespace zxr {

namespace {
constexpr long long kLimit = 1LL << 40;  // far beyond any picture; keeps the size arithmetic exact
constexpr std::size_t kAlignment = 32;
}  // namespace

std::uint8_t* alloc_buffer(long long width, long long height, int bytesPerPixel) {
  if (width < 0 || height < 0 || width > kLimit || height > kLimit) return nullptr;
  const unsigned long long pixels = static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height + 1);
  if (pixels > static_cast<unsigned long long>(kLimit)) return nullptr;
  std::size_t size = static_cast<std::size_t>(pixels) * static_cast<std::size_t>(bytesPerPixel);
  // Adding the full 32 before rounding down gives the multiple that aligned_alloc needs and 1 to
  // 32 bytes extra: 70 and 64 both become 96, and 0 becomes 32.
  size = (size + kAlignment) & ~(kAlignment - 1);  // at least one aligned unit
  void* block = std::aligned_alloc(kAlignment, size);
  if (block == nullptr) return nullptr;
  std::memset(block, 0, size);
  return static_cast<std::uint8_t*>(block);
}

void free_buffer(std::uint8_t* bits) { std::free(bits); }

}  // namespace zxr
