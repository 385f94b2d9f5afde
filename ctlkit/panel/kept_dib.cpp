// The kept picture memory of the panel's composite and paint buffer.
#include "panel/kept_dib.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ctlkit {

std::unique_ptr<Dib> KeptDib::Take(int width, int height) {
  // Sizes below 1 become 1, as a new Dib's do.
  width = std::max(width, 1);
  height = std::max(height, 1);
  const LONG stride = DibStride(width, 24);
  const std::size_t bytes = std::size_t(stride) * std::size_t(height);
  // Dividing back catches a product that wrapped; the upper bound keeps the size within the
  // header's DWORD.
  if (stride <= 0 || bytes / std::size_t(stride) != std::size_t(height) || bytes > 0xFFFFFFFFu) return nullptr;
  if (bytes > capacity_) {
    // The old block goes first, so both are never held together. With capacity_ at 0, a failed
    // allocation leaves an empty object that can try again.
    bits_.reset();
    capacity_ = 0;
    bits_.reset(new (std::nothrow) std::uint8_t[bytes]);
    if (bits_ == nullptr) return nullptr;
    capacity_ = bytes;
  }
  info_ = BITMAPINFO{};
  info_.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, DWORD(bytes), 0, 0, 0, 0};
  const std::size_t row_bytes = std::size_t(width) * 3;
  // Rows are padded to four bytes: width 5 has 15 pixel bytes in a stride of 16, so one byte is
  // cleared.
  if (std::size_t(stride) > row_bytes) {
    for (int y = 0; y < height; ++y)
      std::memset(bits_.get() + std::size_t(y) * std::size_t(stride) + row_bytes, 0, std::size_t(stride) - row_bytes);
  }
  return std::make_unique<Dib>(&info_, bits_.get());
}

}  // namespace ctlkit
