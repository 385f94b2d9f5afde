#include "draw/buffers.h"

#include <cstdint>
#include <cstdlib>

namespace binsrv {

BYTE* allocate_buffer(LONG width, LONG height, LONG bytesPerPixel, LONG& stride) {
  if (width < 0 || height < 0 || bytesPerPixel < 1) return nullptr;
  const std::int64_t rowBytes = (std::int64_t{bytesPerPixel} * width + 7) / 8 * 8;
  if (rowBytes > INT32_MAX) return nullptr;
  // The spare bytes let kernels that read a little past a row's end stay inside the block.
  const std::uint64_t size = static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(height) + 8;
  auto* bits = static_cast<BYTE*>(std::malloc(size));
  if (bits != nullptr) stride = static_cast<LONG>(rowBytes);
  return bits;
}

void free_buffer(BYTE* bits) { std::free(bits); }

}  // namespace binsrv
