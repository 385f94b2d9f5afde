/*
 * Builds the movable DIB blocks the device hands out and checks the ones it is given. The checks
 * share one guard that locks a block, exposes its header and unlocks it on leaving, so a header
 * pointer is good only while its guard lives. The three makers share one builder, and its blocks
 * have the layout the checks expect.
 */
#include "device/device_dib.h"

#include <cstring>

#include "win/memory.h"

namespace fotrixp {
namespace {

constexpr int kGreyWidth = 160, kGreyHeight = 120;
constexpr int kColorWidth = 300, kColorHeight = 90;

// The header of a locked block, when the block holds at least the header.
class LockedHeader {
 public:
  explicit LockedHeader(HGLOBAL dib) : dib_(dib) {
    // The size is tested before locking, so a null or too short block leaves header_ null and its
    // fields are never read.
    if (dib && GlobalSize(dib) >= sizeof(BITMAPINFOHEADER))
      header_ = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  }
  ~LockedHeader() {
    if (header_) GlobalUnlock(dib_);
  }
  // A copy would unlock the same block a second time.
  LockedHeader(const LockedHeader&) = delete;
  LockedHeader& operator=(const LockedHeader&) = delete;
  const BITMAPINFOHEADER* get() const { return header_; }
  // The header, its colour table and `pixel_bytes` fit in the block.
  bool holds(std::size_t pixel_bytes) const {
    // Limiting biClrUsed to 256 keeps the sum small, so a huge count in the header cannot wrap it
    // round and make a short block seem large enough.
    return header_ && header_->biSize == sizeof(BITMAPINFOHEADER) && header_->biClrUsed <= 256 &&
           GlobalSize(dib_) >= sizeof(BITMAPINFOHEADER) + header_->biClrUsed * sizeof(RGBQUAD) + pixel_bytes;
  }

 private:
  HGLOBAL dib_;
  BITMAPINFOHEADER* header_ = nullptr;
};

// Rows are padded to 32 bits: 17 pixels of 24 bits take 51 bytes and get 52. The colour table sits
// between header and pixels and starts out all zero, so a grey preview takes 40 + 1,024 + 19,200 =
// 20,264 bytes.
HGLOBAL new_dib(int width, int height, int bits, int colours) {
  const std::size_t stride = std::size_t((width * bits + 31) / 32 * 4);
  const std::size_t pixels = stride * std::size_t(height);
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD) + pixels);
  if (!dib) return nullptr;
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = WORD(bits);
  header->biCompression = BI_RGB;
  header->biSizeImage = DWORD(pixels);
  header->biClrUsed = DWORD(colours);
  header->biClrImportant = DWORD(colours);
  GlobalUnlock(dib);
  return dib;
}

}  // namespace

bool IsSnapDib(HGLOBAL dib, short& width, short& height) {
  const LockedHeader locked(dib);
  const BITMAPINFOHEADER* h = locked.get();
  // The ranges come before the products, so biHeight is known to be positive when multiplied. This
  // also refuses top-down DIBs, whose height is negative. The outputs are written only on success.
  if (!h || h->biSize != sizeof(BITMAPINFOHEADER) || h->biWidth < 16 || h->biWidth > 1500 || h->biHeight < 16 ||
      h->biHeight > 1125 || h->biPlanes != 1 || h->biBitCount != 24 || h->biCompression != BI_RGB ||
      h->biSizeImage != std::size_t(h->biHeight) * DibStride(h->biWidth) || !locked.holds(h->biSizeImage))
    return false;
  width = short(h->biWidth);
  height = short(h->biHeight);
  return true;
}

// Looser than IsSnapDib: sizes under 16 pass and biSizeImage is not consulted, as the bytes needed
// are worked out from width and height.
bool IsImageDib(HGLOBAL dib) {
  const LockedHeader locked(dib);
  const BITMAPINFOHEADER* h = locked.get();
  return h && h->biBitCount == 24 && h->biWidth > 0 && h->biHeight > 0 && h->biWidth <= 1500 &&
         h->biHeight <= 1125 && locked.holds(std::size_t(h->biHeight) * DibStride(h->biWidth));
}

bool IsPreviewDib(HGLOBAL dib) {
  const LockedHeader locked(dib);
  const BITMAPINFOHEADER* h = locked.get();
  if (!h) return false;
  // Both preview widths give rows of whole 32-bit words, 160 and 900 bytes, so the pixel counts
  // need no padding.
  if (h->biBitCount == 8)
    return h->biWidth == kGreyWidth && h->biHeight == kGreyHeight && h->biClrUsed == 256 &&
           locked.holds(std::size_t(kGreyWidth) * kGreyHeight);
  if (h->biBitCount == 24)
    return h->biWidth == kColorWidth && h->biHeight == kColorHeight &&
           locked.holds(std::size_t(kColorWidth) * 3 * kColorHeight);
  return false;
}

HGLOBAL NewImageDib(int width, int height) { return new_dib(width, height, 24, 0); }
HGLOBAL NewGreyPreviewDib() { return new_dib(kGreyWidth, kGreyHeight, 8, 256); }

HGLOBAL NewColorPreviewDib() { return new_dib(kColorWidth, kColorHeight, 24, 0); }

}  // namespace fotrixp
