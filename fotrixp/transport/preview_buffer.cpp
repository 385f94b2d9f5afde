/*
 * Keeps a preview DIB locked while it is attached and finds its colour table and pixels by offset
 * from the header.
 */
#include "transport/preview_buffer.h"

#include <algorithm>
#include <new>

#include "win/memory.h"

namespace fotrixp {

bool FotrixPreviewBuffer::Attach(HGLOBAL dib) {
  if (dib_) GlobalUnlock(dib_);
  dib_ = nullptr;
  header_ = nullptr;
  if (dib) {
    header_ = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    // Kept only when the lock succeeded, so the next call unlocks just what was locked.
    if (header_) dib_ = dib;
  }
  if (BitCount() == 24) {
    if (!scratch_) scratch_.reset(new (std::nothrow) BYTE[kScratchBytes]());
  } else {
    scratch_.reset();
  }
  return header_ != nullptr;
}

RGBQUAD* FotrixPreviewBuffer::ColorTable() const {
  return header_ ? reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(header_) + header_->biSize) : nullptr;
}

BYTE* FotrixPreviewBuffer::Bits() const {
  if (!header_) return nullptr;
  // A 40-byte header with 256 colours used puts the pixels at 40 + 1024 = 1064.
  return reinterpret_cast<BYTE*>(header_) + header_->biSize + header_->biClrUsed * sizeof(RGBQUAD);
}

void SetGreyRamp(RGBQUAD* table, bool negative, int low, int high) {
  for (int i = 0; i < 256; ++i) {
    // From 64 to 224, index 144 gives 80 * 255 / 160 = 127.
    const int value = std::clamp((negative ? high - i : i - low) * 255 / (high - low), 0, 255);
    table[i] = RGBQUAD{BYTE(value), BYTE(value), BYTE(value), 0};
  }
}

}  // namespace fotrixp
