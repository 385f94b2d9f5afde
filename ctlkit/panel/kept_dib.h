// KeptDib: memory for a 24-bit picture that is kept from one size to the next. A size that fits
// what is held reuses it, so a window resized step by step (an edge drag) composes and paints
// without fresh memory; the memory grows only when a size needs more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/dib.h"

namespace ctlkit {

class KeptDib {
 public:
  // A bottom-up 24-bit Dib of width x height over the kept memory, or null when memory is short
  // or the size cannot be held. The pixels are left as the memory holds them (the caller writes
  // or clears them); the bytes past each row's pixels are zero. A Dib taken before is no longer
  // valid once another is taken.
  std::unique_ptr<Dib> Take(int width, int height);

 private:
  BITMAPINFO info_{};
  std::unique_ptr<std::uint8_t[]> bits_;
  std::size_t capacity_ = 0;
};

}  // namespace ctlkit
